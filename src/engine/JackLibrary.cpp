/*
 * Loads the JACK library with dlopen and turns its symbols into typed function pointers. A request
 * by file name takes a process-wide lock and looks in a map; only a name not seen before goes on
 * to the loader, whose result is stored, null included. Calls the program cannot do without decide
 * whether there is a result at all, while the latency and property calls form two optional groups.
 */
#include "engine/JackLibrary.h"

#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

namespace
{
template<typename Function>
bool bind(void* handle, const char* name, Function& target)
{
    // A missing symbol leaves the target null, so a failed lookup also clears whatever it held.
    target = reinterpret_cast<Function>(dlsym(handle, name));
    return target != nullptr;
}

std::unique_ptr<JackLibrary> load(const std::string& fileName)
{
    // RTLD_NOW makes unresolved symbols fail here, not in a later call; RTLD_LOCAL keeps the
    // library's names from resolving symbols in libraries loaded afterwards.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;

    auto lib = std::make_unique<JackLibrary>();
    // The chain stops at the first missing name, leaving the later pointers null.
    const bool complete =
        bind(handle, "jack_client_open", lib->clientOpen) &&
        bind(handle, "jack_client_close", lib->clientClose) &&
        bind(handle, "jack_get_client_name", lib->getClientName) &&
        bind(handle, "jack_activate", lib->activate) &&
        bind(handle, "jack_set_process_callback", lib->setProcessCallback) &&
        bind(handle, "jack_on_info_shutdown", lib->onInfoShutdown) &&
        bind(handle, "jack_set_port_registration_callback", lib->setPortRegistrationCallback) &&
        bind(handle, "jack_port_register", lib->portRegister) &&
        bind(handle, "jack_port_unregister", lib->portUnregister) &&
        bind(handle, "jack_port_name", lib->portName) &&
        bind(handle, "jack_port_connected_to", lib->portConnectedTo) &&
        bind(handle, "jack_port_name_size", lib->portNameSize) &&
        bind(handle, "jack_port_get_buffer", lib->portGetBuffer) &&
        bind(handle, "jack_get_ports", lib->getPorts) && bind(handle, "jack_connect", lib->connect) &&
        bind(handle, "jack_port_by_name", lib->portByName) &&
        bind(handle, "jack_port_get_all_connections", lib->portGetAllConnections) &&
        bind(handle, "jack_set_port_connect_callback", lib->setPortConnectCallback) &&
        bind(handle, "jack_free", lib->free) && bind(handle, "jack_get_time", lib->getTime) &&
        bind(handle, "jack_get_cycle_times", lib->getCycleTimes) &&
        bind(handle, "jack_midi_get_event_count", lib->midiGetEventCount) &&
        bind(handle, "jack_midi_event_get", lib->midiEventGet) &&
        bind(handle, "jack_midi_clear_buffer", lib->midiClearBuffer) &&
        bind(handle, "jack_midi_event_write", lib->midiEventWrite) &&
        bind(handle, "jack_set_error_function", lib->setErrorFunction) &&
        bind(handle, "jack_set_info_function", lib->setInfoFunction);
    if (!complete)
    {
        dlclose(handle);
        return nullptr;
    }
    const bool latencies = bind(handle, "jack_set_latency_callback", lib->setLatencyCallback) &&
                           bind(handle, "jack_port_set_latency_range", lib->portSetLatencyRange) &&
                           bind(handle, "jack_recompute_total_latencies", lib->recomputeTotalLatencies) &&
                           bind(handle, "jack_get_buffer_size", lib->getBufferSize) &&
                           bind(handle, "jack_get_sample_rate", lib->getSampleRate);
    // One pointer stands for the group: the others may be set even when it is incomplete, so test
    // setLatencyCallback before using them.
    if (!latencies)
        lib->setLatencyCallback = nullptr;
    // Likewise setProperty is null unless portUuid was found too.
    if (!(bind(handle, "jack_port_uuid", lib->portUuid) &&
          bind(handle, "jack_set_property", lib->setProperty)))
        lib->setProperty = nullptr;
    // The handle is not kept, so the library stays loaded and the pointers valid.
    return lib;
}
} // namespace

const JackLibrary* JackLibrary::get(const std::string& fileName)
{
    // Never destroyed: a JACK client thread left behind in a hung server may still come here
    // while the process exits and its statics are taken apart.
    static auto* lock = new std::mutex;
    static auto* bound = new std::map<std::string, std::unique_ptr<JackLibrary>>;
    const std::lock_guard<std::mutex> guard(*lock);
    auto found = bound->find(fileName);
    // Loading happens under the lock, so simultaneous first requests load once; a failure is
    // remembered and not retried.
    if (found == bound->end())
        found = bound->emplace(fileName, load(fileName)).first;
    return found->second.get();
}
