/*
 * Implements the fakes' property lookup and the translator that records its calls. Names are
 * lower-cased with asciiLower when stored and when looked up, so case never matters, and a bag
 * looks among its objects before its texts. A text property hands out a getter and a setter that
 * work on the stored string itself, so writes through the property land in the bag.
 */
#include "support/fakes.h"

#include <ostream>

namespace qx::test {

void PropertyBag::setText(const std::string& name, std::string value) {
    texts_[qx::asciiLower(name)] = std::move(value);
}

// at throws for a name that was never set.
std::string PropertyBag::text(const std::string& name) const { return texts_.at(qx::asciiLower(name)); }

void PropertyBag::setObject(const std::string& name, TPersistent* value) { objects_[qx::asciiLower(name)] = value; }

Property PropertyBag::find(std::string_view name) {
    const std::string key = qx::asciiLower(name);
    if (auto it = objects_.find(key); it != objects_.end()) return Property::object(it->second);
    if (auto it = texts_.find(key); it != texts_.end()) {
        std::string* value = &it->second;
        // The closures point into the map's node; std::map keeps that address valid until the
        // entry is erased, so the property works as long as the bag does.
        return Property::text([value] { return *value; }, [value](const std::string& s) { *value = s; });
    }
    return {};
}

Property FakeControl::property(std::string_view name) {
    if (Property p = props.find(name); p.exists()) return p;
    return TComponent::property(name);
}

Property FakeComboBox::property(std::string_view name) {
    // The item list and the index are served by the box itself, ahead of any inherited property.
    if (qx::sameName(name, "items")) return Property::object(&items_);
    if (qx::sameName(name, "itemindex"))
        return Property::text(
            [this] { return std::to_string(itemIndex_); }, [this](const std::string& s) { itemIndex_ = std::stoi(s); });
    return TComponent::property(name);
}

void FakeComboBox::Items::SetText(std::string_view text) {
    TStringList::SetText(text);
    // Runs after the base class has stored the new lines.
    box_->itemIndex_ = -1;
}

std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{\"" << c.key << "\", \"" << c.defaultText << "\"}";
}

qx::Translator RecordingTranslator::fn() {
    // Every lookup is recorded, translated or not, before it is answered.
    return [this](const std::string& key, const std::string& defaultText) {
        calls.push_back({key, defaultText});
        auto it = translations.find(key);
        return it != translations.end() ? it->second : defaultText;
    };
}

}  // namespace qx::test
