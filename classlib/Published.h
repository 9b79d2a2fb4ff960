// What a form's class publishes to its description: the fields that the
// components the description lists are stored in, and the handlers its
// events name. The form reader looks both up by name on the root component
// it reads into.
#pragma once

#include "classlib/Components.h"
#include "classlib/HintInfo.h"

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A handler as the form description names it, bound to one root component.
using TEventHandler = std::variant<TNotifyEvent, TShowHintEvent>;

struct TPublishedField {
    std::string_view Name;
    // Stores the component in the root's field; false when it is of the wrong class.
    std::function<bool(TComponent& Root, TComponent& Component)> Assign;
};

struct TPublishedMethod {
    std::string_view Name;
    std::function<TEventHandler(TComponent& Root)> Bind;
};

// What a root publishes to its description: fields to assign, handlers to bind.
struct TPublishedTable {
    std::vector<TPublishedField> Fields;
    std::vector<TPublishedMethod> Methods;
};

// A published member under its own name, which is thus written once:
// PUBLISHED_FIELD(TFormTessivo, ColorDialog).
#define PUBLISHED_FIELD(Root, Field) PublishedField(#Field, &Root::Field)
#define PUBLISHED_METHOD(Root, Method) PublishedMethod(#Method, &Root::Method)

template <class Root, class Component>
TPublishedField PublishedField(std::string_view Name, Component* Root::*Field)
{
    return {Name, [Field](TComponent& root, TComponent& component) {
                auto* typed = dynamic_cast<Component*>(&component);
                if (!typed)
                    return false;
                static_cast<Root&>(root).*Field = typed;
                return true;
            }};
}

template <class Root>
TPublishedMethod PublishedMethod(std::string_view Name, void (Root::*Method)(TObject*))
{
    return {Name, [Method](TComponent& root) -> TEventHandler {
                return TNotifyEvent([&root, Method](TObject* Sender) { (static_cast<Root&>(root).*Method)(Sender); });
            }};
}

template <class Root>
TPublishedMethod PublishedMethod(std::string_view Name, void (Root::*Method)(std::string&, bool&, THintInfo&))
{
    return {Name, [Method](TComponent& root) -> TEventHandler {
                return TShowHintEvent([&root, Method](std::string& HintStr, bool& CanShow, THintInfo& HintInfo) {
                    (static_cast<Root&>(root).*Method)(HintStr, CanShow, HintInfo);
                });
            }};
}
