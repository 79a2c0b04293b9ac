/*
 * Opens libmosquitto with dlopen on first use, looks up each entry point into a TMosquittoApi and
 * runs the library's initialisation. MosquittoApi keeps the result in a function-local static, so
 * loading happens once and every caller gets the same table. On any failure every entry is null
 * and Error says why, so callers check Error before calling through it.
 */
#include "MosquittoApi.h"

#include <dlfcn.h>

namespace {

// Debian's libmosquitto1 under its run-time name.
constexpr const char* LibraryName = "libmosquitto.so.1";

template <typename T> bool Bind(void* Library, T& Function, const char* Name) {
    // dlsym gives null for a name the library does not export.
    Function = reinterpret_cast<T>(dlsym(Library, Name));
    return Function != nullptr;
}

TMosquittoApi Load() {
    TMosquittoApi A;
    // Never closed: its TLS state lives as long as the process.
    void* Library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) {
        A.Error = QString::fromLocal8Bit(dlerror());
        return A;
    }
    decltype(&::mosquitto_lib_init) Init = nullptr;
    // && stops at the first missing name.
    const bool Complete =
        Bind(Library, Init, "mosquitto_lib_init") && Bind(Library, A.New, "mosquitto_new") &&
        Bind(Library, A.Destroy, "mosquitto_destroy") &&
        Bind(Library, A.UsernamePwSet, "mosquitto_username_pw_set") &&
        Bind(Library, A.TlsSet, "mosquitto_tls_set") &&
        Bind(Library, A.IntOption, "mosquitto_int_option") &&
        Bind(Library, A.ConnectAsync, "mosquitto_connect_async") &&
        Bind(Library, A.Loop, "mosquitto_loop") && Bind(Library, A.Publish, "mosquitto_publish") &&
        Bind(Library, A.Disconnect, "mosquitto_disconnect") &&
        Bind(Library, A.ConnectCallbackSet, "mosquitto_connect_callback_set") &&
        Bind(Library, A.PublishCallbackSet, "mosquitto_publish_callback_set") &&
        Bind(Library, A.LogCallbackSet, "mosquitto_log_callback_set") &&
        Bind(Library, A.Strerror, "mosquitto_strerror") &&
        Bind(Library, A.ConnackString, "mosquitto_connack_string");
    if (!Complete) {
        // Reset so that no partly filled table is ever handed out.
        A = TMosquittoApi{};
        A.Error = QStringLiteral("%1 lacks a function").arg(QLatin1String(LibraryName));
        return A;
    }
    if (Init() != MOSQ_ERR_SUCCESS) {
        A = TMosquittoApi{};
        A.Error = QStringLiteral("%1 could not be initialised").arg(QLatin1String(LibraryName));
    }
    return A;
}

} // namespace

const TMosquittoApi& MosquittoApi() {
    // A function-local static is initialised once even when threads ask at the same time; the
    // others wait for that one Load.
    static const TMosquittoApi Loaded = Load();
    return Loaded;
}
