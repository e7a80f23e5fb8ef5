/*
 * Posts a form to an address that has passed a check, and sorts the reply into the outcomes of
 * VEMURemoteFetch. fetch() drives the whole path: postForm() asks refusal() about the address,
 * then either starts the platform client or hands back a request that has already failed, and
 * bodyText() decodes the answer before it is compared with the cached copy. The options live in
 * one static object shared by every request started here, so a change to them reaches all later
 * requests until resetForTests().
 */
#include "sdk/VEMURemoteRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/ProcessState.h"
#include "platform/Services.h"

namespace {

platform::HttpOptions g_options = VEMURemoteRequest::defaultOptions();

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True for an empty string too, so an address with no port, or with a bare colon after the host,
// passes the port check in refusal().
bool allDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A request that never went out: finished at once as a network error.
class RefusedRequest : public platform::HttpRequest {
public:
    RefusedRequest(const std::string& url, std::string why) {
        m_url = url;
        m_result.outcome = platform::HttpOutcome::NetworkError;
        m_result.error = std::move(why);
    }
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // `extra` is the number of continuation bytes, `cp` starts with the payload bits of the
        // lead byte, and `min` is the smallest code point that needs this length. For E2 82 AC,
        // `cp` goes 0x2, 0x82, 0x20AC, which is above the minimum of 0x800.
        int extra;
        uint32_t cp;
        uint32_t min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            // A continuation byte with no lead (0x80 to 0xBF) or a byte from 0xF8 up cannot start
            // a sequence.
            return false;
        }
        // `end - p` counts the lead byte as well, so a three-byte form needs at least 3 here.
        // Without this test the loop below would read past the end of a truncated text.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The bit patterns alone would let C0 AF through as 0x2F; comparing with `min` (0x80) is
        // what rejects it.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

}  // namespace

platform::HttpOptions VEMURemoteRequest::defaultOptions() {
    platform::HttpOptions options;
    options.connectTimeoutMs = 10000;
    options.totalTimeoutMs = 30000;
    options.maxBodyBytes = 1024 * 1024;
    // A redirect could lead a checked https address to plain http elsewhere.
    options.followRedirects = false;
    return options;
}

platform::HttpOptions& VEMURemoteRequest::options() { return g_options; }

void VEMURemoteRequest::resetForTests() { g_options = defaultOptions(); }

bool VEMURemoteRequest::isLoopbackHost(const std::string& host) {
    if (lower(host) == "localhost") return true;
    // The brackets are required: a bare "::1" skips this branch and then fails as a dotted quad.
    // The address is compared in binary, so a longer spelling of ::1 is accepted as well.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        std::string inner = host.substr(1, host.size() - 2);
        in6_addr address{};
        return inet_pton(AF_INET6, inner.c_str(), &address) == 1 &&
               std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
    }
    // inet_pton takes only the plain dotted quad, so "127.1", "0x7f.0.0.1"
    // and "127.0.0.1.example.com" are not taken for loopback.
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

std::string VEMURemoteRequest::refusal(const std::string& url) {
    for (unsigned char c : url) {
        // The unsigned type matters: as negative chars, bytes from 0x80 up would count as being
        // below 0x20 and be refused.
        if (c <= 0x20 || c == 0x7F || c == '\\') return "refused address with spaces, control characters or backslashes";
    }
    size_t sep = url.find("://");
    if (sep == std::string::npos) return "refused address without a scheme";
    std::string scheme = lower(url.substr(0, sep));
    // https is accepted for any host, so the authority is taken apart for http only.
    if (scheme == "https") return {};
    if (scheme != "http") return "refused scheme " + scheme + ": only https (and http to loopback) is allowed";

    const std::string plainOnly = "refused plain http: http is allowed to loopback hosts only";
    size_t start = sep + 3;
    size_t stop = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    size_t at = authority.find('@');
    if (at != std::string::npos) {
        if (authority.find('@', at + 1) != std::string::npos) return plainOnly;
        authority = authority.substr(at + 1);
    }
    std::string host;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return plainOnly;
        // The brackets stay on the host because isLoopbackHost() recognises IPv6 by them. The
        // colons inside them must not be taken for the port separator.
        host = authority.substr(0, close + 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return plainOnly;
            port = rest.substr(1);
        }
    } else {
        size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (!allDigits(port) || !isLoopbackHost(host)) return plainOnly;
    return {};
}

std::shared_ptr<platform::HttpRequest> VEMURemoteRequest::postForm(const std::string& url,
                                                                   const platform::Form& form) {
    std::string why = refusal(url);
    if (!why.empty()) return std::make_shared<RefusedRequest>(url, std::move(why));
    return platform::Services::http().postForm(url, form, g_options);
}

VEMUString VEMURemoteRequest::bodyText(const platform::HttpResult& result) {
    if (!isValidUtf8(result.body)) return std::nullopt;
    return result.body;
}

// The arguments are taken by value because the coroutine can outlive its caller. `out` stays
// Pending until a branch below ends the sequence, and `outcome` is set after the `error` or `body`
// that goes with it.
engine::Task VEMURemoteRequest::fetch(std::string tag, std::string url, VEMUString channel, std::string cacheKey,
                                      std::shared_ptr<VEMURemoteFetch> out,
                                      std::function<void(const std::string&)> beforeBodyLine) {
    using U = VEMUUtil;
    using Outcome = VEMURemoteFetch::Outcome;
    platform::Form form = U::getWebRequestParam(channel);
    U::VEMULog(U::LOG_TYPE_DEBUG, tag, "updateRemoteConfig " + url);
    std::shared_ptr<platform::HttpRequest> request = postForm(url, form);
    // A refused address gives a request that is already finished, so the sequence goes straight on
    // to its error line.
    if (!request->isDone()) co_await engine::waitFor(request);

    const platform::HttpResult& result = request->result();
    if (result.outcome != platform::HttpOutcome::Success) {
        U::VEMULog(U::LOG_TYPE_ERROR, tag, "get remote config netRequest error " + result.error);
        out->error = result.error;
        out->outcome = Outcome::NetworkError;
        co_return;
    }
    // Read after the wait, so the reply is compared with what is stored now. An empty cached text
    // counts as no copy: an empty reply is then reported as Changed. Nothing is stored here;
    // caching an accepted body is left to the refresh.
    VEMUString cached = U::getPreferenceString(cacheKey);
    VEMUString body = bodyText(result);
    if (!body) {
        U::VEMULog(U::LOG_TYPE_ERROR, tag, "get remote config error");
        out->outcome = Outcome::NoText;
    } else if (!U::isNullorEmptyString(cached) && *cached == *body) {
        U::VEMULog(U::LOG_TYPE_DEBUG, tag, "get remote config same with local");
        out->outcome = Outcome::SameAsCached;
    } else {
        if (beforeBodyLine) beforeBodyLine(*body);
        U::VEMULog(U::LOG_TYPE_DEBUG, tag, "get remote config " + *body);
        // Moved only after the hook and the log line have used the text.
        out->body = std::move(*body);
        out->outcome = Outcome::Changed;
    }
}

namespace {
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("VEMURemoteRequest", platform::ProcessState::kState, &VEMURemoteRequest::resetForTests);
}  // namespace
