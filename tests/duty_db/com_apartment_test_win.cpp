// The module's COM calls as Windows sees them: one single-threaded apartment
// per run, entered once and left once.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "duty/duty_module.h"

namespace {

// Probes the thread's apartment without changing it: a thread already in
// the single-threaded apartment refuses to join the multithreaded one.
bool inSingleThreadedApartment() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) {
        CoUninitialize();
        return false;
    }
    return hr == RPC_E_CHANGED_MODE;
}

TEST(ComApartment, ARunEntersTheApartmentOnceAndLeavesIt) {
    ASSERT_FALSE(inSingleThreadedApartment());
    qx::OpenDutyModule();
    EXPECT_TRUE(inSingleThreadedApartment());
    qx::OpenDutyModule();  // no second initialisation to undo
    qx::CloseDutyModule();
    EXPECT_FALSE(inSingleThreadedApartment());
    qx::CloseDutyModule();  // no module: COM is left alone
    EXPECT_FALSE(inSingleThreadedApartment());
}

TEST(ComApartment, CloseWithoutAModuleLeavesTheCallersComAlone) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    qx::CloseDutyModule();
    EXPECT_TRUE(inSingleThreadedApartment());
    CoUninitialize();
}

// The apartment a thread is in, probed and left as it was.
enum class Apartment { None, SingleThreaded, MultiThreaded };
const char* nameOf(Apartment a) {
    return a == Apartment::None ? "none" : a == Apartment::SingleThreaded ? "single-threaded" : "multithreaded";
}

Apartment apartmentOfThisThread() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE) return Apartment::SingleThreaded;
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr == S_FALSE ? Apartment::MultiThreaded : Apartment::None;
}

// Runs `f` on a fresh thread that the host put into `apartment` first, and
// tells which apartment the thread is in afterwards, once the host's own
// initialisation is undone.
Apartment hostThread(Apartment apartment, const std::function<void()>& f) {
    Apartment after = Apartment::None;
    std::thread([&] {
        HRESULT joined = S_OK;
        if (apartment == Apartment::SingleThreaded) joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (apartment == Apartment::MultiThreaded) joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        f();
        // Still the host's: its apartment as it made it.
        after = apartmentOfThisThread();
        if (apartment != Apartment::None && SUCCEEDED(joined)) CoUninitialize();
    }).join();
    return after;
}

TEST(ComApartment, TheHostThreadsApartmentIsAsItWasAfterARun) {
    for (Apartment host : {Apartment::None, Apartment::SingleThreaded, Apartment::MultiThreaded}) {
        SCOPED_TRACE(nameOf(host));
        const Apartment after = hostThread(host, [] {
            qx::OpenDutyModule();
            qx::CloseDutyModule();
        });
        EXPECT_STREQ(nameOf(after), nameOf(host));
    }
}

TEST(ComApartment, AModuleThatCannotBeCreatedLeavesNoApartmentBehind) {
    qx::DutyModuleFactory saved = qx::dutyModuleFactory();
    qx::dutyModuleFactory() = []() -> std::unique_ptr<qx::TdmDuty> { throw qx::DbError("no ODBC"); };
    for (Apartment host : {Apartment::None, Apartment::SingleThreaded, Apartment::MultiThreaded}) {
        SCOPED_TRACE(nameOf(host));
        bool threw = false;
        const Apartment after = hostThread(host, [&] {
            try {
                qx::OpenDutyModule();
            } catch (const qx::DbError&) {
                threw = true;
            }
        });
        EXPECT_TRUE(threw);
        EXPECT_STREQ(nameOf(after), nameOf(host));
    }
    qx::dutyModuleFactory() = saved;
    EXPECT_EQ(qx::dmDuty, nullptr);
}

}  // namespace
