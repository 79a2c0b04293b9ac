// The tray program links this in place of libcurl, so that libcurl and the 27 libraries it
// pulls in (TLS, Kerberos, LDAP, SSH...) are loaded at the first check instead of at start-up:
// a resident that may never check in a session no longer maps them. The functions keep
// libcurl's own signatures, so the worker's code is the same as in kavrilo-check and the
// tests, which link libcurl as usual. Only the functions the worker calls are here; another
// one would make the linker need libcurl again, which the no_eager_libcurl test catches.

#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <string>

namespace {

// Debian's libcurl4 (any TLS flavour) under its run-time name; tests build the loader with a
// missing or an outdated library in its place.
#ifndef KAVRILO_LIBCURL_NAME
#define KAVRILO_LIBCURL_NAME "libcurl.so.4"
#endif
constexpr const char* LibraryName = KAVRILO_LIBCURL_NAME;

struct TCurlApi {
    decltype(&::curl_global_init) GlobalInit = nullptr;
    decltype(&::curl_easy_init) EasyInit = nullptr;
    decltype(&::curl_easy_setopt) EasySetopt = nullptr;
    decltype(&::curl_easy_perform) EasyPerform = nullptr;
    decltype(&::curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&::curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&::curl_mime_init) MimeInit = nullptr;
    decltype(&::curl_mime_addpart) MimeAddpart = nullptr;
    decltype(&::curl_mime_name) MimeName = nullptr;
    decltype(&::curl_mime_data) MimeData = nullptr;
    decltype(&::curl_mime_free) MimeFree = nullptr;
    decltype(&::curl_version) Version = nullptr;
    std::string Error; // why the library is not usable: the loader's words, naming the file

    bool Complete() const {
        return GlobalInit && EasyInit && EasySetopt && EasyPerform && EasyGetinfo && EasyCleanup &&
               EasyStrerror && MimeInit && MimeAddpart && MimeName && MimeData && MimeFree &&
               Version;
    }
};

template <typename T> void Bind(void* Library, T& Function, const char* Name, std::string& Error) {
    Function = reinterpret_cast<T>(dlsym(Library, Name));
    if (Function == nullptr && Error.empty())
        Error.append(LibraryName).append(": no function ").append(Name);
}

// Loaded once, on whichever thread asks first; a library that cannot be loaded, or lacks a
// function, leaves every entry empty and every call failing with CURLE_FAILED_INIT, and its
// error text says why.
const TCurlApi& Api() {
    static const TCurlApi Loaded = [] {
        TCurlApi A;
        void* Library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
        if (Library == nullptr) {
            const char* Why = dlerror();
            A.Error = Why != nullptr ? std::string(Why)
                                     : std::string(LibraryName).append(": cannot be loaded");
            return A;
        }
        Bind(Library, A.GlobalInit, "curl_global_init", A.Error);
        Bind(Library, A.EasyInit, "curl_easy_init", A.Error);
        Bind(Library, A.EasySetopt, "curl_easy_setopt", A.Error);
        Bind(Library, A.EasyPerform, "curl_easy_perform", A.Error);
        Bind(Library, A.EasyGetinfo, "curl_easy_getinfo", A.Error);
        Bind(Library, A.EasyCleanup, "curl_easy_cleanup", A.Error);
        Bind(Library, A.EasyStrerror, "curl_easy_strerror", A.Error);
        Bind(Library, A.MimeInit, "curl_mime_init", A.Error);
        Bind(Library, A.MimeAddpart, "curl_mime_addpart", A.Error);
        Bind(Library, A.MimeName, "curl_mime_name", A.Error);
        Bind(Library, A.MimeData, "curl_mime_data", A.Error);
        Bind(Library, A.MimeFree, "curl_mime_free", A.Error);
        Bind(Library, A.Version, "curl_version", A.Error);
        if (A.Complete())
            return A;
        TCurlApi Unusable;
        Unusable.Error = A.Error;
        return Unusable;
    }();
    return Loaded;
}

} // namespace

// curl.h's parameter names where it gives them; the parentheses keep its same-name macros of
// setopt and getinfo out of the way.
extern "C" {

CURLcode curl_global_init(long Flags) {
    return Api().GlobalInit ? Api().GlobalInit(Flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    return Api().EasyInit ? Api().EasyInit() : nullptr;
}

CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
    const auto Setopt = Api().EasySetopt;
    if (!Setopt)
        return CURLE_FAILED_INIT;
    // The one argument's type follows from the option's number, as libcurl reads it. (The
    // analyzer does not see va_start through x86-64's array-typed va_list, hence the NOLINTs.)
    std::va_list Args;
    va_start(Args, option);
    CURLcode Code = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        const long Value = va_arg(Args, long); // NOLINT(clang-analyzer-valist.Uninitialized)
        Code = Setopt(curl, option, Value);
    } else if (option >= CURLOPTTYPE_FUNCTIONPOINT && option < CURLOPTTYPE_OFF_T) {
        const auto Value = va_arg(Args, void (*)()); // NOLINT(clang-analyzer-valist.Uninitialized)
        Code = Setopt(curl, option, Value);
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        const curl_off_t Value =
            va_arg(Args, curl_off_t); // NOLINT(clang-analyzer-valist.Uninitialized)
        Code = Setopt(curl, option, Value);
    } else { // objects, strings, lists, callback data and blobs: a pointer
        void* const Value = va_arg(Args, void*); // NOLINT(clang-analyzer-valist.Uninitialized)
        Code = Setopt(curl, option, Value);
    }
    va_end(Args);
    return Code;
}

CURLcode curl_easy_perform(CURL* curl) {
    return Api().EasyPerform ? Api().EasyPerform(curl) : CURLE_FAILED_INIT;
}

CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
    if (!Api().EasyGetinfo)
        return CURLE_FAILED_INIT;
    va_list Args;
    va_start(Args, info);
    // Every kind of info is answered through a pointer.
    void* Result = va_arg(Args, void*); // NOLINT(clang-analyzer-valist.Uninitialized)
    va_end(Args);
    return Api().EasyGetinfo(curl, info, Result);
}

void curl_easy_cleanup(CURL* curl) {
    if (Api().EasyCleanup)
        Api().EasyCleanup(curl);
}

const char* curl_easy_strerror(CURLcode Code) {
    return Api().EasyStrerror ? Api().EasyStrerror(Code) : Api().Error.c_str();
}

// Without the library, its file name stands for its version in the messages.
char* curl_version() {
    static char Name[] = KAVRILO_LIBCURL_NAME;
    return Api().Version ? Api().Version() : Name;
}

curl_mime* curl_mime_init(CURL* easy) {
    return Api().MimeInit ? Api().MimeInit(easy) : nullptr;
}

curl_mimepart* curl_mime_addpart(curl_mime* Mime) {
    return Api().MimeAddpart ? Api().MimeAddpart(Mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart* Part, const char* Name) {
    return Api().MimeName ? Api().MimeName(Part, Name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_data(curl_mimepart* Part, const char* Data, size_t Size) {
    return Api().MimeData ? Api().MimeData(Part, Data, Size) : CURLE_FAILED_INIT;
}

void curl_mime_free(curl_mime* Mime) {
    if (Api().MimeFree)
        Api().MimeFree(Mime);
}

} // extern "C"
