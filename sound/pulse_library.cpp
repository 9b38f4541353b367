#include "pulse_library.h"

#include <dlfcn.h>

#include <memory>

namespace {

// The table with every entry found, or null. The library stays loaded for
// the life of the process once it is usable; a library that is not is let go.
std::unique_ptr<const PulseFunctions> Load()
{
    void* const library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto functions = std::make_unique<PulseFunctions>();
    bool complete = true;
#define KORMEL_PULSE_FIND(name)                                                                        \
    functions->name = reinterpret_cast<decltype(functions->name)>(dlsym(library, "pa_" #name)); \
    complete = complete && functions->name != nullptr;
    KORMEL_PULSE_FUNCTIONS(KORMEL_PULSE_FIND)
#undef KORMEL_PULSE_FIND
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return functions;
}

}  // namespace

const PulseFunctions* LoadPulseLibrary()
{
    static const std::unique_ptr<const PulseFunctions> functions = Load();
    return functions.get();
}
