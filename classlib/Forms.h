// Forms: top-level windows built from a form description, with the table of
// fields and handlers by which the description reaches the form's code.
#pragma once

#include "classlib/Controls.h"
#include "classlib/HintInfo.h"

#include <functional>
#include <string_view>
#include <variant>
#include <vector>

class TForm;

// A handler as the form description names it, bound to one form.
using TEventHandler = std::variant<TNotifyEvent, TShowHintEvent>;

struct TPublishedField {
    std::string_view Name;
    // Stores the component in the form's field; false when it is of the wrong class.
    std::function<bool(TForm& Form, TComponent& Component)> Assign;
};

struct TPublishedMethod {
    std::string_view Name;
    std::function<TEventHandler(TForm& Form)> Bind;
};

// What a form publishes to its description: fields to assign, handlers to bind.
struct TPublishedTable {
    std::vector<TPublishedField> Fields;
    std::vector<TPublishedMethod> Methods;
};

template <class Form, class Component>
TPublishedField PublishedField(std::string_view Name, Component* Form::*Field)
{
    return {Name, [Field](TForm& form, TComponent& component) {
                auto* typed = dynamic_cast<Component*>(&component);
                if (!typed)
                    return false;
                static_cast<Form&>(form).*Field = typed;
                return true;
            }};
}

template <class Form>
TPublishedMethod PublishedMethod(std::string_view Name, void (Form::*Method)(TObject*))
{
    return {Name, [Method](TForm& form) -> TEventHandler {
                return TNotifyEvent([&form, Method](TObject* Sender) { (static_cast<Form&>(form).*Method)(Sender); });
            }};
}

template <class Form>
TPublishedMethod PublishedMethod(std::string_view Name, void (Form::*Method)(std::string&, bool&, THintInfo&))
{
    return {Name, [Method](TForm& form) -> TEventHandler {
                return TShowHintEvent([&form, Method](std::string& HintStr, bool& CanShow, THintInfo& HintInfo) {
                    (static_cast<Form&>(form).*Method)(HintStr, CanShow, HintInfo);
                });
            }};
}

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    std::string_view ClassName() const override { return "TForm"; }

    // Builds the form from the description embedded under its class name,
    // then raises OnCreate.
    void Create();

    void Show();

    TFont Font() const { return font_; }
    void SetFont(const TFont& Font);

    TNotifyEvent OnCreate;

    // The field of the form's class that a component of this name is stored in.
    const TPublishedField* FindField(std::string_view Name) const;
    const TPublishedMethod* FindMethod(std::string_view Name) const;

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;
    void Loaded() override;

    // The part of the form's outer size that its frame and title take, as on
    // the platform it was designed on; Width and Height are the outer size.
    static constexpr int DesignFrameWidth = 8;
    static constexpr int DesignFrameHeight = 34;

protected:
    virtual const TPublishedTable& Published() const = 0;

    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    friend class TFormWidget;
    void WidgetResized(int ClientWidth, int ClientHeight);
    bool ReadFontProperty(std::string_view Name, const TPropertyValue& Value);
    void ApplyTabOrder();

    TFont font_;
};
