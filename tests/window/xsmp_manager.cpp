// A stand-in X session manager for the smoke test. Prints "SESSION_MANAGER=<address>", then
// reports its one client's steps on standard output ("registered", "saved", "cancelled",
// "die", "gone") and takes commands, one per line, on standard input:
//   logout  a shutdown checkpoint that the user then cancels (ShutdownCancelled)
//   die     a shutdown checkpoint followed by the session's end (Die)

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What SaveYourselfDone does once the client answers the next checkpoint. Command sets it, and
// SaveYourselfDone resets it to Nothing as soon as it reads it.
enum class TAfterSave { Nothing, Cancel, Die };

// The session side of the latest client. Only one client is tracked: NewClient overwrites it, and
// it is nulled again in CloseConnection or when the main loop sees an I/O error.
SmsConn Client = nullptr;
// The ICE connection polled for the client's messages. main sets it on each accepted connection,
// so a second client replaces the first here.
IceConn ClientIce = nullptr;
TAfterSave AfterSave = TAfterSave::Nothing;

// Flushes after every line because standard output is usually a pipe to the test, which would
// otherwise see nothing until the buffer fills.
void Say(const char* Text) {
    std::printf("%s\n", Text);
    std::fflush(stdout);
}

// Used both as the host-based authentication callback in SmsInitialize and on every listener, so
// any host may connect without ICE authentication data.
Bool AnyHost(char* /*HostName*/) {
    return True; // a private display in a test: no cookies to hand out
}

// Any previous client id is freed unused, so a resuming client also gets a fresh id. The id is
// freed after the reply because the reply is given the string, not its ownership here.
Status RegisterClient(SmsConn Conn, SmPointer /*Data*/, char* PreviousId) {
    std::free(PreviousId);
    char* Id = SmsGenerateClientID(Conn);
    SmsRegisterClientReply(Conn, Id);
    std::free(Id);
    // The protocol's first checkpoint of a new client.
    SmsSaveYourself(Conn, SmSaveLocal, False, SmInteractStyleNone, False);
    Say("registered");
    return 1;
}

// Interaction is granted at once: there is no other client to queue behind.
void InteractRequest(SmsConn Conn, SmPointer /*Data*/, int /*DialogType*/) {
    SmsInteract(Conn);
}

// No reply is needed: the shutdown outcome is decided by AfterSave, not by the client's cancel
// request.
void InteractDone(SmsConn /*Conn*/, SmPointer /*Data*/, Bool /*CancelShutdown*/) {}

// Client-initiated checkpoints are ignored; only Command starts one.
void SaveYourselfRequest(SmsConn /*Conn*/, SmPointer /*Data*/, int /*SaveType*/, Bool /*Shutdown*/,
                         int /*InteractStyle*/, Bool /*Fast*/, Bool /*Global*/) {}

// Phase two is granted immediately since no other client has to finish phase one first.
void SaveYourselfPhase2Request(SmsConn Conn, SmPointer /*Data*/) {
    SmsSaveYourselfPhase2(Conn);
}

// AfterSave is copied and cleared before acting, so only the first reply after a command gets the
// special outcome. For example, after "logout" the first done prints "cancelled" and any later
// done prints "saved".
void SaveYourselfDone(SmsConn Conn, SmPointer /*Data*/, Bool /*Success*/) {
    const TAfterSave Next = AfterSave;
    AfterSave = TAfterSave::Nothing;
    switch (Next) {
    case TAfterSave::Cancel:
        SmsShutdownCancelled(Conn);
        Say("cancelled");
        break;
    case TAfterSave::Die:
        SmsDie(Conn);
        Say("die");
        break;
    case TAfterSave::Nothing:
        Say("saved");
        break;
    }
}

// The ICE connection is fetched before SmsCleanUp frees the session object. Shutdown negotiation
// is turned off so the close does not wait on the peer. Nulling both globals keeps the main loop
// from polling a closed descriptor.
void CloseConnection(SmsConn Conn, SmPointer /*Data*/, int Count, char** Reasons) {
    SmFreeReasons(Count, Reasons);
    IceConn Ice = SmsGetIceConnection(Conn);
    SmsCleanUp(Conn);
    IceSetShutdownNegotiation(Ice, False);
    IceCloseConnection(Ice);
    Client = nullptr;
    ClientIce = nullptr;
    Say("gone");
}

// Properties are not stored; each one and the array are freed because the callback receives
// ownership.
void SetProperties(SmsConn /*Conn*/, SmPointer /*Data*/, int Count, SmProp** Props) {
    for (int I = 0; I < Count; ++I)
        SmFreeProperty(Props[I]);
    std::free(Props);
}

void DeleteProperties(SmsConn /*Conn*/, SmPointer /*Data*/, int Count, char** Names) {
    for (int I = 0; I < Count; ++I)
        std::free(Names[I]);
    std::free(Names);
}

// Always reports an empty property list.
void GetProperties(SmsConn Conn, SmPointer /*Data*/) {
    SmsReturnProperties(Conn, 0, nullptr);
}

// Returning 1 accepts every client. memset leaves every callback's client_data null, and the mask
// names exactly the ten callbacks set above.
Status NewClient(SmsConn Conn, SmPointer /*Data*/, unsigned long* Mask, SmsCallbacks* Callbacks,
                 char** /*Failure*/) {
    Client = Conn;
    std::memset(Callbacks, 0, sizeof *Callbacks);
    Callbacks->register_client.callback = RegisterClient;
    Callbacks->interact_request.callback = InteractRequest;
    Callbacks->interact_done.callback = InteractDone;
    Callbacks->save_yourself_request.callback = SaveYourselfRequest;
    Callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    Callbacks->save_yourself_done.callback = SaveYourselfDone;
    Callbacks->close_connection.callback = CloseConnection;
    Callbacks->set_properties.callback = SetProperties;
    Callbacks->delete_properties.callback = DeleteProperties;
    Callbacks->get_properties.callback = GetProperties;
    *Mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

// Ignores any line other than the two commands, and any command while no client is connected. The
// checkpoint asks for a global shutdown save with any interaction style and not fast; the client's
// reply then reaches SaveYourselfDone.
void Command(const std::string& Line) {
    if (Client == nullptr)
        return;
    if (Line == "logout")
        AfterSave = TAfterSave::Cancel;
    else if (Line == "die")
        AfterSave = TAfterSave::Die;
    else
        return;
    SmsSaveYourself(Client, SmSaveBoth, True, SmInteractStyleAny, False);
}

} // namespace

// Prints the address, then loops forever on poll. It returns 0 only when standard input ends and 1
// on setup or poll failure.
int main() {
    char Error[256] = {};
    if (!SmsInitialize("kavrilo-test", "1.0", NewClient, nullptr, AnyHost, sizeof Error, Error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", Error);
        return 1;
    }
    int Count = 0;
    IceListenObj* Listeners = nullptr;
    // The library may open several listeners, one per transport; Count tells how many.
    if (!IceListenForConnections(&Count, &Listeners, sizeof Error, Error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", Error);
        return 1;
    }
    for (int I = 0; I < Count; ++I)
        IceSetHostBasedAuthProc(Listeners[I], AnyHost);
    // The network id list is the string clients read from SESSION_MANAGER; it must be printed
    // before any client can connect.
    char* Address = IceComposeNetworkIdList(Count, Listeners);
    std::printf("SESSION_MANAGER=%s\n", Address);
    std::fflush(stdout);
    std::free(Address);

    std::string Pending;
    for (;;) {
        // Rebuilt on every pass because ClientIce changes. Standard input is entry 0, listeners
        // are entries 1..Count, and the client, when present, is last.
        std::vector<pollfd> Fds;
        Fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int I = 0; I < Count; ++I)
            Fds.push_back({IceGetListenConnectionNumber(Listeners[I]), POLLIN, 0});
        if (ClientIce != nullptr)
            Fds.push_back({IceConnectionNumber(ClientIce), POLLIN, 0});
        if (::poll(Fds.data(), Fds.size(), -1) < 0)
            return 1;
        // A short or empty read ends the manager. Partial lines stay in Pending until their
        // newline arrives, so "lo" then "gout\n" still runs one logout.
        if (Fds[0].revents != 0) {
            char Buffer[256];
            const ssize_t Read = ::read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (Read <= 0)
                return 0;
            Pending.append(Buffer, static_cast<std::size_t>(Read));
            for (std::size_t End; (End = Pending.find('\n')) != std::string::npos;) {
                Command(Pending.substr(0, End));
                Pending.erase(0, End + 1);
            }
        }
        for (int I = 0; I < Count; ++I) {
            // The offset of 1 skips the standard input entry.
            if (Fds[static_cast<std::size_t>(I) + 1].revents == 0)
                continue;
            IceAcceptStatus Accepted;
            IceConn Ice = IceAcceptConnection(Listeners[I], &Accepted);
            if (Ice == nullptr)
                continue;
            // Drives the ICE and SM handshakes to completion before deciding whether to keep the
            // connection; an I/O error leaves it not accepted, so it is closed.
            while (IceConnectionStatus(Ice) == IceConnectPending)
                if (IceProcessMessages(Ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            if (IceConnectionStatus(Ice) == IceConnectAccepted)
                ClientIce = Ice;
            else
                IceCloseConnection(Ice);
        }
        IceConn Ice = ClientIce;
        // Comparing the last descriptor with ClientIce skips the check when a connection was
        // accepted on this same pass and ClientIce is not the polled one. The final ClientIce ==
        // Ice test avoids a second cleanup when processing already ran CloseConnection, which
        // nulled it.
        if (Ice != nullptr && Fds.back().fd == IceConnectionNumber(Ice) &&
            Fds.back().revents != 0 &&
            IceProcessMessages(Ice, nullptr, nullptr) == IceProcessMessagesIOError &&
            ClientIce == Ice) {
            if (Client != nullptr)
                SmsCleanUp(Client);
            IceSetShutdownNegotiation(ClientIce, False);
            IceCloseConnection(ClientIce);
            Client = nullptr;
            ClientIce = nullptr;
            Say("gone");
        }
    }
}
