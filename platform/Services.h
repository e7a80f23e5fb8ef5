#pragma once
// The platform services of the process, installed once at start-up.
//
// `Services` is the one place where engine, SDK and game code reach the log,
// the preferences, files, HTTP, device facts, clocks, random numbers, the
// native bridge, the events file and the vibration motor. The program installs desktop services;
// tests install doubles with ScopedServices, which restores the previous set.
// Main thread, except log() and events(), which are thread-safe.
#include <memory>

#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Haptics.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/NativeBridge.h"
#include "platform/Preferences.h"
#include "platform/Random.h"

namespace platform {

struct ServiceSet {
    std::unique_ptr<Log> log;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Files> files;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Device> device;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    std::unique_ptr<NativeBridge> native;
    std::unique_ptr<EventRecorder> events;
    std::unique_ptr<Haptics> haptics;
};

class Services {
public:
    static Log& log();
    static Preferences& prefs();
    static Files& files();
    static HttpClient& http();
    static Device& device();
    static Clock& clock();
    static Random& random();
    static NativeBridge& native();
    static EventRecorder& events();
    static Haptics& haptics();

    // Takes the set; missing members get harmless defaults (memory
    // preferences, system clock, a null events recorder, ...). Returns the
    // previous set.
    static std::unique_ptr<ServiceSet> install(std::unique_ptr<ServiceSet> set);
    static ServiceSet& current();
};

class ScopedServices {
public:
    explicit ScopedServices(std::unique_ptr<ServiceSet> set) : m_previous(Services::install(std::move(set))) {}
    ~ScopedServices() { Services::install(std::move(m_previous)); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    std::unique_ptr<ServiceSet> m_previous;
};

}  // namespace platform
