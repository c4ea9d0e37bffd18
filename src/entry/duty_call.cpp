#include "entry/duty_call.h"

#include <atomic>
#include <exception>
#include <optional>

#include "common/error.h"
#include "localisation/language_table.h"

namespace qx {

namespace {

// The call's working state (module, dialog, registry, table, COM) is one per
// process, so a second call while one is open would pull it from under the
// open dialog. A call made from the open call's own message loop (a host's
// timer or window handler) or from another thread is therefore refused.
std::atomic<bool> gCallOpen{false};

// A language the host chose while a call was open, or -1.
std::atomic<int> gChosenLanguage{-1};

void applyChosenLanguage() noexcept {
    if (const int id = gChosenLanguage.exchange(-1); id >= 0) SetLanguageID(id);
}

// Holds the open-call flag for the lifetime of one call; released on every
// way out, an exception included. A language chosen meanwhile applies before
// the flag is released, and at the latest when the next call begins.
class OpenCallClaim {
public:
    OpenCallClaim() noexcept : held_(!gCallOpen.exchange(true, std::memory_order_acq_rel)) {
        if (held_) applyChosenLanguage();
    }
    ~OpenCallClaim() {
        if (!held_) return;
        applyChosenLanguage();
        gCallOpen.store(false, std::memory_order_release);
    }
    OpenCallClaim(const OpenCallClaim&) = delete;
    OpenCallClaim& operator=(const OpenCallClaim&) = delete;
    bool held() const noexcept { return held_; }

private:
    bool held_;
};

// Runs the cleanup. An error inside it ends the cleanup at that point and
// is the one reported in place of any earlier one.
void cleanup(DutyCallStages& stages) {
    stages.closeDutyModule();
    stages.freeCaptionRegistry();
    stages.releaseLanguageTable();
}

void report(DutyCallStages& stages, const std::string& text) noexcept {
    try {
        stages.showError(text, stages.errorTitle());
    } catch (...) {
        // Nothing is left to show the failure of the error box itself with.
    }
}

}  // namespace

void ChooseLanguage(int id) noexcept {
    if (!ValidLanguageID(id)) return;
    gChosenLanguage.store(id);
    if (!gCallOpen.load(std::memory_order_acquire)) applyChosenLanguage();
}

void RunDutyCall(DutyCallStages& stages, const char* dataSourceName, bool onDuty) noexcept {
    const OpenCallClaim claim;
    if (!claim.held()) {
        try {
            stages.showOpenCall();
        } catch (...) {
            // Showing the open window is a courtesy; the refusal stands.
        }
        return;
    }

    std::optional<std::string> error;
    try {
        stages.registerCaptionInfos();
        stages.openLanguageTable();
        stages.seedNumberedStrings();
        stages.openDutyModule();
    } catch (const Error& e) {
        // Not armed yet: registry and table stay as they are, so the error
        // is shown translated; the next call re-uses them.
        report(stages, e.what());
        return;
    } catch (...) {
        return;
    }

    try {
        stages.connectDatabase(dataSourceName ? dataSourceName : "");
        stages.showDutyDialog(onDuty);
    } catch (const Error& e) {
        error = e.what();
    } catch (...) {
        // A foreign exception is not reported, but the cleanup still runs.
    }

    try {
        cleanup(stages);
    } catch (const Error& e) {
        error = e.what();
    } catch (...) {}

    if (error) report(stages, *error);
}

}  // namespace qx
