// Tessivo: a lab for customised hints.
#include "UnitFormTessivo.h"

#include "classlib/Application.h"

#include <exception>

int main(int argc, char* argv[])
{
    // Built outside the try block, so it still exists when the handler calls ShowException.
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        // Initialize may already have ended the run; no form is created then.
        if (Application->Terminated())
            return Application->ExitCode();
        Application->CreateForm(FormTessivo);
        return Application->Run();
    } catch (const std::exception& exception) {
        Application->ShowException(exception);
        return 1;
    }
}
