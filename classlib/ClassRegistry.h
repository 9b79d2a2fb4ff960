// The component classes that a form description may name, by name. Each
// class joins from its own source file, beside its constructor:
//
//   REGISTER_COMPONENT_CLASS(TButton)
//
// so that a new class needs no change anywhere else for descriptions to name
// it. Registration happens while the program starts, before main; the
// registry is only read afterwards.
#pragma once

#include "classlib/Components.h"

#include <memory>
#include <string_view>

using TComponentFactory = std::unique_ptr<TComponent> (*)(TComponent* Owner);

class TClassRegistry {
public:
    // The factory of the class registered under this name, or null.
    static TComponentFactory Find(std::string_view ClassName);

private:
    template <class T>
    friend class TClassRegistration;

    // Raises std::logic_error for a name that is registered already: two
    // classes under one name would make descriptions ambiguous, and while
    // the program starts that stops it at once.
    static void Register(std::string_view ClassName, TComponentFactory Create);
};

// Registers T under its class name when it is constructed; the macro below
// makes one such object at namespace scope of the class's own source file.
template <class T>
class TClassRegistration {
public:
    explicit TClassRegistration(std::string_view ClassName) { TClassRegistry::Register(ClassName, &Create); }

private:
    static std::unique_ptr<TComponent> Create(TComponent* Owner) { return std::make_unique<T>(Owner); }
};

// The class library is linked whole into every program (see
// classlib/CMakeLists.txt), so a registration in a source file that nothing
// else refers to is kept all the same. A class registered in another static
// library needs that library linked whole too; in a program's own source
// files it is always kept.
#define REGISTER_COMPONENT_CLASS(Class) \
    namespace { \
    const TClassRegistration<Class> Class##Registration(#Class); \
    }
