// Reads a form description (see FormParser.h) into the component at its
// root: creates each component it lists through the class registry, hands
// each property to the component's own ReadProperty, stores the components
// in the root's fields and binds its handlers by name. It knows no control
// class: what a property means is for the class that owns it.
#pragma once

#include "classlib/Components.h"
#include "classlib/HintInfo.h"
#include "classlib/PropertyValue.h"

#include <string_view>

struct TObjectNode;
struct TPropertyNode;
struct TPublishedTable;

class TFormReader {
public:
    // Builds every component the description lists into Root, which owns
    // them; sets their properties, assigns the fields that Root's class
    // publishes and binds its handlers by name. Raises EFormReadError naming
    // the line and the name for anything it cannot read: nothing is skipped
    // silently.
    static void ReadRoot(TComponent& Root, const TPublishedTable& Published, std::string_view Description);

    // The root's handler that an event property names.
    TNotifyEvent NotifyEvent(const TPropertyValue& Value) const;
    TShowHintEvent ShowHintEvent(const TPropertyValue& Value) const;

private:
    TFormReader(TComponent& Root, const TPublishedTable& Published) : root_(Root), published_(Published) {}

    void ReadRootObject(const TObjectNode& Object);
    void ReadChild(const TObjectNode& Object, TComponent& Parent);
    TComponent& CreateComponent(const TObjectNode& Object);
    void PlaceInParent(const TObjectNode& Object, TComponent& Component, TComponent& Parent);
    void ReadBody(const TObjectNode& Object, TComponent& Component);
    void ReadPropertyOf(const TPropertyNode& Property, TComponent& Component);
    void LoadAll();

    template <class TEvent>
    TEvent Handler(const TPropertyValue& Value, std::string_view EventKind) const;

    TComponent& root_;
    const TPublishedTable& published_;
};
