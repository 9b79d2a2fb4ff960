#include "classlib/ClassRegistry.h"

#include <map>
#include <stdexcept>
#include <string>

namespace {

// Built on first use, so that registrations from other source files find it
// whatever order their static objects are initialised in.
std::map<std::string_view, TComponentFactory>& RegisteredClasses()
{
    static std::map<std::string_view, TComponentFactory> classes;
    return classes;
}

} // namespace

TComponentFactory TClassRegistry::Find(std::string_view ClassName)
{
    const auto& classes = RegisteredClasses();
    const auto found = classes.find(ClassName);
    return found == classes.end() ? nullptr : found->second;
}

void TClassRegistry::Register(std::string_view ClassName, TComponentFactory Create)
{
    if (!RegisteredClasses().emplace(ClassName, Create).second)
        throw std::logic_error("component class '" + std::string(ClassName) + "' registered twice");
}
