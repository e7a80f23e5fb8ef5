#include "platform/Device.h"
#include "platform/TextCase.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {

using text::lower;
using text::trimmed;

namespace {

std::string machineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && !trimmed(id).empty()) return trimmed(id);
    }
    // No machine id (some containers): the host name is the next stable fact.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
    return "unknown-machine";
}

// HMAC-SHA256 keyed by the machine id over the app id, the derivation that
// machine-id(5) recommends: stable per machine and app, and the machine id
// cannot be read back from it.
std::string appSpecificId(const std::string& machine, const std::string& app) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), machine.data(), static_cast<int>(machine.size()),
              reinterpret_cast<const unsigned char*>(app.data()), app.size(), digest, &length))
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xf];
    }
    return out;
}

}  // namespace

DesktopDevice::DesktopDevice(std::string languageOverride) : m_language(std::move(languageOverride)) {}

std::string DesktopDevice::deviceId() const { return appSpecificId(machineId(), appId()); }

std::string DesktopDevice::appId() const { return DOM_APP_ID; }

std::string DesktopDevice::appVersion() const { return DOM_APP_VERSION; }

std::string DesktopDevice::systemLanguage() const {
    if (!m_language.empty()) return languageFromLocale(m_language);
    // POSIX precedence for the messages category.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && value[0]) return languageFromLocale(value);
    }
    return "Unknown";
}

std::string DesktopDevice::platformName() const { return "Linux"; }

int DesktopDevice::screenWidth() const { return m_screenWidth; }

bool DesktopDevice::openUrl(const std::string& url) {
    // Earlier openers have usually ended by now; collect them so none stays
    // a zombie, without ever waiting on the main thread.
    std::erase_if(m_openers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });

    const std::string scheme = lower(url.substr(0, url.find(':')));
    const bool webUrl = (scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0;
    if (!webUrl) return false;
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;

    // The URL is one argument of the opener; no shell ever sees it.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
    m_openers.push_back(pid);
    return true;
}

}  // namespace platform
