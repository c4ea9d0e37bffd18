// The property model, the toolkit's reflection: how an object tells its class
// and exposes its named properties. The form translation sees the toolkit's
// objects through it and nothing else (property_model.cpp tells how a
// control plugs in).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ansi_text.h"

namespace qx {

// A class descriptor: the class name and the descriptor of its base class.
// Descriptors are compared by address; each class has exactly one.
class ClassInfo {
public:
    constexpr ClassInfo(const char* name, const ClassInfo* base) : name_(name), base_(base) {}
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    std::string_view name() const { return name_; }
    const ClassInfo* base() const { return base_; }
    // True when `other` is this class or one of its base classes.
    bool inheritsFrom(const ClassInfo& other) const;

private:
    const char* name_;
    const ClassInfo* base_;
};

// Descriptors of the toolkit's classes known to the form translation: the
// ones the caption registry names, whether or not this library has a window
// for them, and the bases they share.
namespace classes {
inline constexpr ClassInfo TObject{"TObject", nullptr};
inline constexpr ClassInfo TPersistent{"TPersistent", &TObject};
inline constexpr ClassInfo TCollection{"TCollection", &TPersistent};
inline constexpr ClassInfo TCollectionItem{"TCollectionItem", &TPersistent};
inline constexpr ClassInfo TStrings{"TStrings", &TPersistent};
inline constexpr ClassInfo TStringList{"TStringList", &TStrings};
inline constexpr ClassInfo TComponent{"TComponent", &TPersistent};
inline constexpr ClassInfo TMenuItem{"TMenuItem", &TComponent};
inline constexpr ClassInfo TControl{"TControl", &TComponent};
inline constexpr ClassInfo TFrame{"TFrame", &TControl};
inline constexpr ClassInfo TForm{"TForm", &TControl};
inline constexpr ClassInfo TMLForm{"TMLForm", &TForm};
inline constexpr ClassInfo TLabel{"TLabel", &TControl};
inline constexpr ClassInfo TMemo{"TMemo", &TControl};
inline constexpr ClassInfo TDBGridEh{"TDBGridEh", &TControl};
inline constexpr ClassInfo TDBGrid{"TDBGrid", &TControl};
inline constexpr ClassInfo TButton{"TButton", &TControl};
inline constexpr ClassInfo TEdit{"TEdit", &TControl};
inline constexpr ClassInfo TCheckBox{"TCheckBox", &TControl};
inline constexpr ClassInfo TRadioButton{"TRadioButton", &TControl};
inline constexpr ClassInfo TListBox{"TListBox", &TControl};
inline constexpr ClassInfo TComboBox{"TComboBox", &TControl};
inline constexpr ClassInfo TGroupBox{"TGroupBox", &TControl};
inline constexpr ClassInfo TPanel{"TPanel", &TControl};
inline constexpr ClassInfo TSpeedButton{"TSpeedButton", &TControl};
inline constexpr ClassInfo TCheckListBox{"TCheckListBox", &TControl};
inline constexpr ClassInfo TStaticText{"TStaticText", &TControl};
inline constexpr ClassInfo TTabControl{"TTabControl", &TControl};
inline constexpr ClassInfo TTabSheet{"TTabSheet", &TControl};
inline constexpr ClassInfo TStatusBar{"TStatusBar", &TControl};
inline constexpr ClassInfo TListView{"TListView", &TControl};
inline constexpr ClassInfo TfcLabel{"TfcLabel", &TControl};
inline constexpr ClassInfo TRadioGroup{"TRadioGroup", &TControl};
inline constexpr ClassInfo TfcShapeBtn{"TfcShapeBtn", &TControl};
// Classes of the toolkit with no registration of their own.
inline constexpr ClassInfo TImage{"TImage", &TControl};
inline constexpr ClassInfo TTimer{"TTimer", &TComponent};
}  // namespace classes

// Property names compare with the ASCII letters case-insensitive: the
// name controls use for equalsIgnoringAsciiCase when they look a name up.
inline constexpr auto& sameName = equalsIgnoringAsciiCase;

class TPersistent;

// One named property of an object: absent, a sub-object (which may itself be
// absent), or a plain value read and written as text.
class Property {
public:
    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;

    Property() = default;  // no such property
    static Property text(Getter get, Setter set);
    static Property object(TPersistent* value);

    bool exists() const { return kind_ != Kind::None; }
    bool holdsObject() const { return kind_ == Kind::Object; }
    TPersistent* object() const { return object_; }
    std::string get() const;
    void set(const std::string& value) const;

private:
    enum class Kind { None, Text, Object };
    Kind kind_ = Kind::None;
    Getter get_;
    Setter set_;
    TPersistent* object_ = nullptr;
};

// A text property read and written through an object's caption() and
// setCaption().
template <class T>
Property captionProperty(T& object) {
    return Property::text(
        [&object] { return std::string(object.caption()); }, [&object](const std::string& s) { object.setCaption(s); });
}

class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const ClassInfo& classInfo() const = 0;
    // The property called `name`, or an absent Property.
    virtual Property property(std::string_view name);
};

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner = nullptr, std::string name = {});
    // Leaves the owner's list; the components it owned lose their owner.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const ClassInfo& classInfo() const override { return classes::TComponent; }
    // Answers "name".
    Property property(std::string_view name) override;

    const std::string& Name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    TComponent* owner() const { return owner_; }
    std::size_t componentCount() const { return components_.size(); }
    TComponent* component(std::size_t index) const { return components_.at(index); }

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
};

// Splits a text into lines at CR LF, at a lone CR and at a lone LF; a NUL
// ends the text. A final line break ends the last line and adds none: "a\n"
// and "a" are both one line, "" is none.
std::vector<std::string> SplitLines(std::string_view text);
// Splits a text at every CR LF and nowhere else; "" has no lines, "a\r\n" has
// two. The lines point into text.
std::vector<std::string_view> splitAtCrLf(std::string_view text);
// Every line followed by CR LF.
std::string LinesText(const std::vector<std::string>& lines);
// A text as a string list gives it back after taking it: LinesText(SplitLines()).
std::string NormaliseLines(std::string_view text);

class TStrings : public TPersistent {
public:
    const ClassInfo& classInfo() const override { return classes::TStrings; }
    // A list has no named properties; "text" in a path stands for Text().
    Property property(std::string_view) final { return {}; }

    virtual std::string Text() const = 0;
    // Takes the lines of `text` as SplitLines finds them.
    virtual void SetText(std::string_view text) = 0;
};

// A list of lines in memory; Text() is every line followed by CR LF.
class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    const ClassInfo& classInfo() const override { return classes::TStringList; }
    std::string Text() const override { return LinesText(lines_); }
    void SetText(std::string_view text) override { lines_ = SplitLines(text); }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

class TCollection : public TPersistent {
public:
    const ClassInfo& classInfo() const override { return classes::TCollection; }
    // Items are reached by index only.
    Property property(std::string_view) final { return {}; }

    virtual std::size_t Count() const = 0;
    virtual TPersistent* Item(std::size_t index) = 0;
};

}  // namespace qx
