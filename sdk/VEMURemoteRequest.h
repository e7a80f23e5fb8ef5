#pragma once
// VEMURemoteRequest: how the two configuration refreshes talk to the
// configuration server (VEMUManager::updateRemoteConfig for the global
// document, AdvertManager::updateRemoteConfig for the ad document).
//
// Contract
// - Addresses: https to any host (certificates and host names verified by the
//   platform client); plain http only to a loopback host (127.0.0.0/8, ::1,
//   "localhost"), which is what local test servers use. Anything else is
//   refused before a connection is made. The check fails closed: an address
//   whose host cannot be read plainly (user info with several '@', spaces,
//   backslashes, control characters, percent signs in the host) is refused.
// - A refused address still yields a request, already finished as a network
//   error whose text says why, so the refreshes report it on their one
//   "netRequest error" line like any other failed request.
// - Options: connect and total timeouts and a cap on the reply body, shared
//   by both refreshes. A timeout, a body over the cap and a body cut off
//   before its announced length all end the request as a network error.
// - Main thread only (like every SDK class); the options are plain static
//   state that tests change and reset.
// - fetch(): the steps both refreshes share (post the form, wait, compare the
//   reply with the cached copy), with their log lines; what a changed reply
//   does is each refresh's own.
#include <functional>
#include <memory>
#include <string>

#include "platform/Http.h"
#include "sdk/VEMUUtil.h"

// What one refresh's fetch found (VEMURemoteRequest::fetch), and whether the
// refresh took a changed reply.
struct VEMURemoteFetch {
    enum class Outcome {
        Pending,       // the sequence has not ended
        NetworkError,  // no answer or an HTTP error status; `error` says which
        NoText,        // the body is not UTF-8 text
        SameAsCached,  // the body equals the cached copy
        Changed,       // a body that differs from the cached copy: `body`
    };
    Outcome outcome = Outcome::Pending;
    std::string error;
    std::string body;
    // Set by the refresh: the changed body was applied and cached. When a
    // changed body was refused, `error` says why.
    bool applied = false;
};

class VEMURemoteRequest {
public:
    // Connect 10 s, total 30 s, reply bodies up to 1 MiB (configuration
    // documents are a few kilobytes), redirects not followed (a 3xx answer is
    // an HTTP error), so the address check above holds for every answer.
    static platform::HttpOptions defaultOptions();
    // The options of the next requests (a copy is taken when one starts).
    static platform::HttpOptions& options();
    // Back to defaultOptions().
    static void resetForTests();

    // Empty when `url` may be requested; otherwise why not (one short text).
    static std::string refusal(const std::string& url);
    // True for the host part of a URL that names this machine's loopback:
    // "localhost" (any case), a dotted-quad 127.x.y.z, or [::1].
    static bool isLoopbackHost(const std::string& host);

    // POSTs `form` (URL-encoded, in its order) to `url` with options(), or
    // returns an already finished network error when refusal(url) is not empty.
    static std::shared_ptr<platform::HttpRequest> postForm(const std::string& url, const platform::Form& form);

    // The reply body decoded as UTF-8 text: none when it is not valid UTF-8
    // (the refreshes' "no body text" case). An empty body is an empty text.
    static VEMUString bodyText(const platform::HttpResult& result);

    // Step sequence: posts getWebRequestParam(channel) to `url` and compares
    // the reply with the preference `cacheKey`. Lines, with `tag`:
    // "updateRemoteConfig <url>", then one of "get remote config netRequest
    // error <error>" (3), "get remote config error" (3), "get remote config
    // same with local" (1) or "get remote config <body>" (1). `beforeBodyLine`,
    // when given, sees a changed body before that last line is written (the ad
    // refresh registers the document's secrets there, so that the line hides
    // them). The result is in `*out` when the sequence ends.
    static engine::Task fetch(std::string tag, std::string url, VEMUString channel, std::string cacheKey,
                              std::shared_ptr<VEMURemoteFetch> out,
                              std::function<void(const std::string&)> beforeBodyLine = {});
};
