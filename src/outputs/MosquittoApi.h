#pragma once
// libmosquitto, loaded when MQTT is first used: a program that never publishes never maps it
// (nor the TLS libraries it pulls in). The entries keep the library's own signatures.

#include <mosquitto.h>

#include <QString>

struct TMosquittoApi {
    decltype(&::mosquitto_new) New = nullptr;
    decltype(&::mosquitto_destroy) Destroy = nullptr;
    decltype(&::mosquitto_username_pw_set) UsernamePwSet = nullptr;
    decltype(&::mosquitto_tls_set) TlsSet = nullptr;
    decltype(&::mosquitto_int_option) IntOption = nullptr;
    decltype(&::mosquitto_connect_async) ConnectAsync = nullptr;
    decltype(&::mosquitto_loop) Loop = nullptr;
    decltype(&::mosquitto_publish) Publish = nullptr;
    decltype(&::mosquitto_disconnect) Disconnect = nullptr;
    decltype(&::mosquitto_connect_callback_set) ConnectCallbackSet = nullptr;
    decltype(&::mosquitto_publish_callback_set) PublishCallbackSet = nullptr;
    decltype(&::mosquitto_log_callback_set) LogCallbackSet = nullptr;
    decltype(&::mosquitto_strerror) Strerror = nullptr;
    decltype(&::mosquitto_connack_string) ConnackString = nullptr;
    QString Error; // why the library could not be used; empty when every entry is there
};

// Loaded and initialised once, on whichever thread asks first.
const TMosquittoApi& MosquittoApi();
