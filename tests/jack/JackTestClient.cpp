// A JACK client for the tests, in a process of its own so that the engine's process is the only
// one of the two that ThreadSanitizer watches (clients share port buffers in memory that libjack
// orders with futexes the sanitizer cannot see). Driven by lines on standard input, each answered
// by one line on standard output:
//
//   input NAME | output NAME   registers a MIDI port ("ok")
//   connect SOURCE DESTINATION connects once both exist and run ("ok", or "failed" after 30 s)
//   has PORT                   "yes" or "no"
//   send OUTPUT HEX...         plays the message on the output in the next period ("ok")
//   received INPUT             what arrived on the input: "N HEX,HEX,...;HEX,..." (N messages)
//
// The JACK server is the one JACK_DEFAULT_SERVER names.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

void quiet(const char*) {}

struct Client
{
    jack_client_t* client = nullptr;
    std::mutex lock;
    std::map<std::string, jack_port_t*> inputs;
    std::map<std::string, jack_port_t*> outputs;
    std::map<std::string, std::vector<Bytes>> received;
    std::map<std::string, std::deque<Bytes>> pending;

    static int process(jack_nframes_t frames, void* user)
    {
        auto* self = static_cast<Client*>(user);
        const std::lock_guard<std::mutex> guard(self->lock);
        for (auto& [name, port] : self->inputs)
        {
            void* buffer = jack_port_get_buffer(port, frames);
            for (uint32_t e = 0; e < jack_midi_get_event_count(buffer); ++e)
            {
                jack_midi_event_t event{};
                if (jack_midi_event_get(&event, buffer, e) == 0)
                    self->received[name].emplace_back(event.buffer, event.buffer + event.size);
            }
        }
        for (auto& [name, port] : self->outputs)
        {
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            auto& queue = self->pending[name];
            while (!queue.empty() &&
                   jack_midi_event_write(buffer, 0, queue.front().data(), queue.front().size()) == 0)
                queue.pop_front();
        }
        return 0;
    }
};

std::string hex(const Bytes& bytes)
{
    std::string text;
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : ",%02X", bytes[i]);
        text += digits;
    }
    return text;
}
} // namespace

int main()
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    Client self;
    jack_status_t status{};
    self.client = jack_client_open("probe", JackNoStartServer, &status);
    if (self.client == nullptr)
    {
        std::cout << "no server" << std::endl;
        return 1;
    }
    jack_set_process_callback(self.client, &Client::process, &self);
    jack_activate(self.client);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line))
    {
        std::istringstream words(line);
        std::string command, name;
        words >> command;
        if (command == "input" || command == "output")
        {
            std::getline(words >> std::ws, name);
            auto* port = jack_port_register(self.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                            command == "input" ? JackPortIsInput : JackPortIsOutput, 0);
            const std::lock_guard<std::mutex> guard(self.lock);
            (command == "input" ? self.inputs : self.outputs)[name] = port;
            std::cout << (port != nullptr ? "ok" : "failed") << std::endl;
        }
        else if (command == "connect")
        {
            // Port names hold spaces: the two names are separated by a tab.
            std::string rest;
            std::getline(words >> std::ws, rest);
            const auto tab = rest.find('\t');
            const auto source = rest.substr(0, tab), destination = rest.substr(tab + 1);
            bool done = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done && std::chrono::steady_clock::now() < deadline)
            {
                done = jack_connect(self.client, source.c_str(), destination.c_str()) == 0;
                if (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::cout << (done ? "ok" : "failed") << std::endl;
        }
        else if (command == "has")
        {
            std::getline(words >> std::ws, name);
            std::cout << (jack_port_by_name(self.client, name.c_str()) != nullptr ? "yes" : "no")
                      << std::endl;
        }
        else if (command == "send")
        {
            words >> name;
            Bytes message;
            unsigned int byte = 0;
            while (words >> std::hex >> byte)
                message.push_back((unsigned char)byte);
            const std::lock_guard<std::mutex> guard(self.lock);
            self.pending[name].push_back(message);
            std::cout << "ok" << std::endl;
        }
        else if (command == "received")
        {
            std::getline(words >> std::ws, name);
            // The process callback waits for this lock: hold it only to copy. A client that
            // misses its period leaves its last output in the buffers its readers get again.
            std::vector<Bytes> messages;
            {
                const std::lock_guard<std::mutex> guard(self.lock);
                messages = self.received[name];
            }
            std::string text;
            for (size_t i = 0; i < messages.size(); ++i)
                text += (i == 0 ? "" : ";") + hex(messages[i]);
            std::cout << messages.size() << " " << text << std::endl;
        }
        else
        {
            std::cout << "unknown" << std::endl;
        }
    }
    jack_client_close(self.client);
    return 0;
}
