#include "pulse_library.h"

#include <dlfcn.h>

#include <memory>

namespace {

struct LoadedLibrary {
    std::unique_ptr<const PulseFunctions> functions;
    std::string error;  // why there are none
};

std::string LoaderError()
{
    const char* error = dlerror();
    return error ? error : "the loader gave no reason";
}

// The table with every entry found, or why there is none. The library stays
// loaded for the life of the process once it is usable; a library that is
// not is let go.
LoadedLibrary Load()
{
    void* const library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {nullptr, LoaderError()};
    auto functions = std::make_unique<PulseFunctions>();
    std::string lacking;  // the loader's words for the first function missing
#define KORMEL_PULSE_FIND(name)                                                                    \
    functions->name = reinterpret_cast<decltype(functions->name)>(dlsym(library, "pa_" #name)); \
    if (!functions->name && lacking.empty())                                                       \
        lacking = LoaderError();
    KORMEL_PULSE_FUNCTIONS(KORMEL_PULSE_FIND)
#undef KORMEL_PULSE_FIND
    if (!lacking.empty()) {
        dlclose(library);
        return {nullptr, lacking};
    }
    return {std::move(functions), {}};
}

const LoadedLibrary& Library()
{
    static const LoadedLibrary loaded = Load();
    return loaded;
}

}  // namespace

const PulseFunctions* LoadPulseLibrary()
{
    return Library().functions.get();
}

const std::string& PulseLibraryError()
{
    return Library().error;
}
