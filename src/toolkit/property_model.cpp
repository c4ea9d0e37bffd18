#include "toolkit/property_model.h"

#include <algorithm>

#include "common/ansi_text.h"

// The translation needs nothing of a control but its class, its name and its
// published properties, so every object it walks is a TPersistent:
//
//   TPersistent    an object with named properties (ASCII case ignored) and a
//                  class descriptor. A property either holds a sub-object
//                  (possibly absent) or a plain value read and written as text.
//   TComponent     a TPersistent with a Name, an owner and the components it
//                  owns, in creation order. A form or frame owns its controls.
//   TStrings       a list of lines with no named properties of its own; its
//                  whole text is read and written at once (SplitLines tells
//                  how a written text becomes lines).
//   TCollection    items reached by index, with no named properties.
//
// How a control plugs in (a Win32-backed one as well as a test fake):
//
//   1. Derive from TComponent (next to the window base class) and pass the
//      owner, normally the form, to its constructor; the owner lists its
//      components in construction order.
//   2. Return the control's descriptor from classInfo(). Descriptors for the
//      classes the caption registry names live in qx::classes; a new control
//      class declares its own with the nearest one as its base, e.g.
//          inline constexpr ClassInfo TMyCombo{"TMyCombo", &classes::TComboBox};
//   3. Override property() and answer the names of the texts the registry
//      asks for, using sameName() to compare:
//          if (sameName(name, "caption"))
//              return Property::text([this] { return text(); },
//                                    [this](const std::string& s) { setText(s); });
//          if (sameName(name, "lines")) return Property::object(&lines_);
//          return TComponent::property(name);
//      A combo box also answers "itemindex" (the selected index as decimal
//      text, -1 for none); the walk saves and restores it around the item
//      list, so setting an index the translated list no longer has must be
//      harmless (the window's own CB_SETCURSEL simply refuses it).
//   4. Item lists are TStrings (TStringList keeps lines in memory; a window
//      backed list reads and writes the window's text instead), grid columns
//      and status bar panels are a TCollection of TPersistent items.
//   5. A form implements TranslatableForm (form_translation.h).

namespace qx {

bool ClassInfo::inheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base_)
        if (c == &other) return true;
    return false;
}

Property Property::text(Getter get, Setter set) {
    Property p;
    p.kind_ = Kind::Text;
    p.get_ = std::move(get);
    p.set_ = std::move(set);
    return p;
}

Property Property::object(TPersistent* value) {
    Property p;
    p.kind_ = Kind::Object;
    p.object_ = value;
    return p;
}

std::string Property::get() const { return kind_ == Kind::Text && get_ ? get_() : std::string(); }

void Property::set(const std::string& value) const {
    if (kind_ == Kind::Text && set_) set_(value);
}

Property TPersistent::property(std::string_view) { return {}; }

TComponent::TComponent(TComponent* owner, std::string name) : owner_(owner), name_(std::move(name)) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    for (TComponent* c : components_) c->owner_ = nullptr;
    if (owner_) std::erase(owner_->components_, this);
}

Property TComponent::property(std::string_view name) {
    if (sameName(name, "name"))
        return Property::text([this] { return name_; }, [this](const std::string& s) { name_ = s; });
    return {};
}

std::vector<std::string> SplitLines(std::string_view text) {
    // Only the part before a NUL counts.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end;
        // CR, LF or CR LF ends the line; LF CR is two breaks.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

std::vector<std::string_view> splitAtCrLf(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text.find("\r\n", start);
        if (pos == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
}

std::string LinesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string NormaliseLines(std::string_view text) { return LinesText(SplitLines(text)); }

}  // namespace qx
