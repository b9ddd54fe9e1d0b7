#pragma once

#include <jack/jack.h>
#include <jack/metadata.h>
#include <jack/midiport.h>

#include <string>

/** The JACK client library (libjack, which PipeWire's JACK interface provides as well), bound at
    run time: the program must start and run where it is not installed. Bound once per file name
    and kept for the rest of the process, since clients made through it outlive any caller. */
struct JackLibrary
{
    decltype(&jack_client_open) clientOpen = nullptr;
    decltype(&jack_client_close) clientClose = nullptr;
    decltype(&jack_get_client_name) getClientName = nullptr;
    decltype(&jack_activate) activate = nullptr;
    decltype(&jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype(&jack_set_port_registration_callback) setPortRegistrationCallback = nullptr;
    decltype(&jack_port_register) portRegister = nullptr;
    decltype(&jack_port_unregister) portUnregister = nullptr;
    decltype(&jack_port_name) portName = nullptr;
    decltype(&jack_port_connected_to) portConnectedTo = nullptr;
    decltype(&jack_port_name_size) portNameSize = nullptr;
    decltype(&jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&jack_get_ports) getPorts = nullptr;
    decltype(&jack_connect) connect = nullptr;
    decltype(&jack_port_by_name) portByName = nullptr;
    decltype(&jack_port_get_all_connections) portGetAllConnections = nullptr;
    decltype(&jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype(&jack_free) free = nullptr;
    decltype(&jack_get_time) getTime = nullptr;
    decltype(&jack_get_cycle_times) getCycleTimes = nullptr;
    decltype(&jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype(&jack_midi_event_get) midiEventGet = nullptr;
    decltype(&jack_midi_clear_buffer) midiClearBuffer = nullptr;
    decltype(&jack_midi_event_write) midiEventWrite = nullptr;
    decltype(&jack_set_error_function) setErrorFunction = nullptr;
    decltype(&jack_set_info_function) setInfoFunction = nullptr;

    // What JACK's conventions add (latency ranges, pretty-names); an older server may lack them,
    // so each may be null and the program plays on without it.
    decltype(&jack_set_latency_callback) setLatencyCallback = nullptr;
    decltype(&jack_port_set_latency_range) portSetLatencyRange = nullptr;
    decltype(&jack_recompute_total_latencies) recomputeTotalLatencies = nullptr;
    decltype(&jack_get_buffer_size) getBufferSize = nullptr;
    decltype(&jack_get_sample_rate) getSampleRate = nullptr;
    decltype(&jack_port_uuid) portUuid = nullptr;
    decltype(&jack_set_property) setProperty = nullptr;

    /** JACK_METADATA_PRETTY_NAME, spelt out: the library's own constant is data, not a call. */
    static constexpr const char* prettyNameKey = "http://jack.org/metadata/pretty-name";

    static constexpr const char* defaultFileName = "libjack.so.0";

    /** The bound library, or null when it cannot be loaded or lacks a call. */
    static const JackLibrary* get(const std::string& fileName = defaultFileName);
};
