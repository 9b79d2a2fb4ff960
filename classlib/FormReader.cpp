/*
 * Turns a parsed description into live components under an existing root. The text is parsed in
 * full before the root is touched, so text that is no description leaves the root as it was. The
 * tree is then walked depth first: an object is created, given its parent, then its properties,
 * and only then are its children read. The loading flags set on the way stay on until a last pass
 * clears them and calls Loaded.
 */
#include "classlib/FormReader.h"

#include "classlib/ClassRegistry.h"
#include "classlib/FormLexer.h"
#include "classlib/FormParser.h"
#include "classlib/Published.h"
#include "classlib/SysUtils.h"

#include <algorithm>
#include <string>
#include <variant>

namespace {

// A linear search for the first entry of that name. The pointer leads into Entries itself, so it
// lives no longer than the table; null means that no entry has the name.
template <class TEntry>
const TEntry* FindByName(const std::vector<TEntry>& Entries, std::string_view Name)
{
    const auto found = std::ranges::find(Entries, Name, &TEntry::Name);
    return found == Entries.end() ? nullptr : &*found;
}

} // namespace

void TFormReader::ReadRoot(TComponent& Root, const TPublishedTable& Published, std::string_view Description)
{
    const TObjectNode tree = ParseFormDescription(Description);
    TFormReader reader(Root, Published);
    Root.SetLoading(true);
    reader.ReadRootObject(tree);
    reader.LoadAll();
}

// The root's handler that Value names, bound to the root; it must fit an
// event of type TEvent.
template <class TEvent>
TEvent TFormReader::Handler(const TPropertyValue& Value, std::string_view EventKind) const
{
    const std::string& name = Value.AsIdentifier();
    const TPublishedMethod* method = FindByName(published_.Methods, name);
    // The errors raised here name no line. A component asks for its handler from within
    // ReadProperty, and ReadPropertyOf catches the error and adds the property's line.
    if (!method)
        throw EFormReadError("unknown handler '" + name + "'");
    // Bind gives a variant, and the alternative it holds tells which kind of event the method can
    // serve. A show-hint handler named for OnCreate therefore fails the test below with a readable
    // message, where std::get alone would raise std::bad_variant_access.
    TEventHandler handler = method->Bind(root_);
    if (!std::holds_alternative<TEvent>(handler))
        throw EFormReadError("handler '" + name + "' does not fit " + std::string(EventKind));
    return std::get<TEvent>(handler);
}

TNotifyEvent TFormReader::NotifyEvent(const TPropertyValue& Value) const
{
    return Handler<TNotifyEvent>(Value, "a notify event");
}

TShowHintEvent TFormReader::ShowHintEvent(const TPropertyValue& Value) const
{
    return Handler<TShowHintEvent>(Value, "a show-hint event");
}

void TFormReader::ReadRootObject(const TObjectNode& Object)
{
    // The root exists already, so its class is compared, not looked up in the registry. The names
    // must be equal: the description of a base class is refused too.
    if (Object.ClassName != root_.ClassName())
        FailAtLine(Object.ClassLine,
            "the description is of class '" + Object.ClassName + "', the form of '" + std::string(root_.ClassName()) + "'");
    root_.SetName(Object.Name);
    ReadBody(Object, root_);
}

void TFormReader::ReadChild(const TObjectNode& Object, TComponent& Parent)
{
    TComponent& component = CreateComponent(Object);
    PlaceInParent(Object, component, Parent);
    ReadBody(Object, component);
}

// A new component of the object's class, named and owned by the root and
// stored in the root's field of its name.
TComponent& TFormReader::CreateComponent(const TObjectNode& Object)
{
    // The class, the name and the field are all checked before anything is made, so an object that
    // fails one of these checks adds no component to the root.
    const TComponentFactory create = TClassRegistry::Find(Object.ClassName);
    if (!create)
        FailAtLine(Object.ClassLine, "unknown class '" + Object.ClassName + "'");
    // Names are unique across the whole form and not just within one parent, because the root owns
    // the components of every depth.
    if (root_.FindComponent(Object.Name))
        FailAtLine(Object.NameLine, "a second component named '" + Object.Name + "'");
    const TPublishedField* field = FindByName(published_.Fields, Object.Name);
    if (!field)
        FailAtLine(Object.NameLine, "unknown field '" + Object.Name + "'");
    TComponent& component = root_.InsertComponent(create(&root_));
    // Loading goes on before the name and the properties are set, so that the component can tell
    // these changes from later ones.
    component.SetLoading(true);
    component.SetName(Object.Name);
    if (!field->Assign(root_, component))
        FailAtLine(Object.ClassLine, "field '" + Object.Name + "' cannot hold a " + Object.ClassName);
    return component;
}

void TFormReader::PlaceInParent(const TObjectNode& Object, TComponent& Component, TComponent& Parent)
{
    try {
        // A refusal by the component knows nothing of the description, so it is raised again with
        // the line of the object's name. Errors of other types pass through unchanged.
        Component.SetParentComponent(&Parent);
    } catch (const EFormReadError& error) {
        FailAtLine(Object.NameLine, error.Message());
    }
}

// Sets the object's properties, then reads its children: a description
// lists an object's properties before the objects nested in it.
void TFormReader::ReadBody(const TObjectNode& Object, TComponent& Component)
{
    for (const TPropertyNode& property : Object.Properties)
        ReadPropertyOf(property, Component);
    // ReadChild calls back into this method, so the stack grows with the nesting; the parser's
    // MaxObjectDepth bounds it.
    for (const TObjectNode& child : Object.Children)
        ReadChild(child, Component);
}

// The component's own class reads the property; the reader adds the line.
void TFormReader::ReadPropertyOf(const TPropertyNode& Property, TComponent& Component)
{
    bool known = false;
    try {
        // The two failures are kept apart: false means that the name is not known, an
        // EFormReadError that the property could not be read from its value.
        known = Component.ReadProperty(Property.Name, Property.Value, *this);
    } catch (const EFormReadError& error) {
        FailAtLine(Property.Line, "property '" + Property.Name + "' of " + Component.Name() + ": " + error.Message());
    }
    if (!known)
        FailAtLine(Property.Line, "unknown property '" + Property.Name + "' of " + std::string(Component.ClassName()));
}

// Tells every component, the root last, that the whole description is read.
void TFormReader::LoadAll()
{
    // All flags are cleared before the first Loaded call, so that a component which reaches for
    // another from its Loaded does not find it still marked as loading.
    for (int index = 0; index < root_.ComponentCount(); ++index)
        root_.Components(index).SetLoading(false);
    root_.SetLoading(false);
    for (int index = 0; index < root_.ComponentCount(); ++index)
        root_.Components(index).Loaded();
    root_.Loaded();
}
