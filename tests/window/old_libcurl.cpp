// A libcurl too old for the check: it loads and has every function the loader binds, but
// refuses every option, as a build from before CURLOPT_PROTOCOLS_STR does.

#include <cstddef>

namespace {
constexpr int UnknownOption = 48; // CURLE_UNKNOWN_OPTION
int Handle = 0;
} // namespace

extern "C" {
int curl_global_init(long) {
    return 0;
}
void* curl_easy_init() {
    return &Handle;
}
int curl_easy_setopt(void*, int, ...) {
    return UnknownOption;
}
int curl_easy_perform(void*) {
    return UnknownOption;
}
int curl_easy_getinfo(void*, int, ...) {
    return UnknownOption;
}
void curl_easy_cleanup(void*) {}
const char* curl_easy_strerror(int) {
    return "An unknown option was passed in to libcurl";
}
void* curl_mime_init(void*) {
    return nullptr;
}
void* curl_mime_addpart(void*) {
    return nullptr;
}
int curl_mime_name(void*, const char*) {
    return UnknownOption;
}
int curl_mime_data(void*, const char*, std::size_t) {
    return UnknownOption;
}
void curl_mime_free(void*) {}
char* curl_version() {
    static char Version[] = "libcurl/7.29.0 NSS/3.44";
    return Version;
}
}
