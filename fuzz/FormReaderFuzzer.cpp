// Feeds arbitrary text to the form reader as Tessivo's form description: it
// must build the form or fail with a form-reading error naming the line, and
// never crash or hang.
#include "UnitFormTessivo.h"

#include "classlib/Application.h"
#include "classlib/FormReader.h"
#include "classlib/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The application object that every form needs lives as long as the fuzzing
// process, which has no end of its own to free it at; the Application
// global keeps it reachable.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new TApplication(*argc, *argv);
    Application->Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TFormTessivo form(nullptr);
    try {
        form.CreateFrom(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const EFormReadError&) {
    }
    return 0;
}
