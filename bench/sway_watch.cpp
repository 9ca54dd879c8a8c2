/*
 * Connects to sway's IPC socket, subscribes to window events and times when a given process gets a
 * new window. The constructor has the subscription confirmed before it returns, so the event of a
 * program started afterwards waits in the socket until WaitForWindow reads it. Receive cuts the
 * byte stream into messages, and ReadFully gathers their bytes up to a deadline.
 */
#include "sway_watch.h"

#include <cstring>
#include <stdexcept>

#include <QJsonDocument>
#include <QJsonObject>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kakeru::bench {

namespace {

// The i3 IPC protocol that sway speaks: a magic string, the payload's
// length and the message type, both in host byte order, then JSON.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kWindowEvent = 0x80000003;
// 6 bytes of magic and two 4-byte numbers: 14 in all, with no padding between them.
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 * sizeof(std::uint32_t);

} // namespace

SwayWatch::SwayWatch()
{
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path)
        throw std::runtime_error("SWAYSOCK is not set: no sway to watch");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The closing null byte needs room too, so a path exactly as long as sun_path is refused; the
    // strcpy below relies on this.
    if (std::strlen(path) >= sizeof address.sun_path)
        throw std::runtime_error(std::string("sway's socket path is too long: ") + path);
    std::strcpy(address.sun_path, path);
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0 || connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("cannot reach sway at ") + path);
    Send(kSubscribe, R"(["window"])");
    const std::optional<Message> reply = Receive(Clock::now() + std::chrono::seconds(5));
    if (!reply || reply->type != kSubscribe || reply->payload.find("true") == std::string::npos)
        throw std::runtime_error("sway refused to report its windows");
}

SwayWatch::~SwayWatch()
{
    if (socket_ >= 0)
        close(socket_);
}

std::optional<Clock::time_point> SwayWatch::WaitForWindow(pid_t pid, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (const std::optional<Message> message = Receive(deadline)) {
        // Taken before the JSON is parsed, so that parsing does not count towards the start-up
        // time.
        const Clock::time_point arrived = Clock::now();
        if (message->type != kWindowEvent)
            continue;
        const QJsonObject event =
            QJsonDocument::fromJson(QByteArray::fromStdString(message->payload)).object();
        if (event.value(QLatin1String("change")).toString() == QLatin1String("new") &&
            event.value(QLatin1String("container")).toObject().value(QLatin1String("pid")).toInt() == pid)
            return arrived;
    }
    return std::nullopt;
}

void SwayWatch::Send(std::uint32_t type, const std::string& payload)
{
    // The length counts the payload alone: the 10 bytes of ["window"] make a message of 24.
    std::string message(kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&type), sizeof type);
    message += payload;
    if (write(socket_, message.data(), message.size()) != static_cast<ssize_t>(message.size()))
        throw std::runtime_error("cannot write to sway's socket");
}

std::optional<SwayWatch::Message> SwayWatch::Receive(Clock::time_point deadline)
{
    char header[kHeaderSize];
    if (!ReadFully(header, sizeof header, deadline))
        return std::nullopt;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
        throw std::runtime_error("sway sent something that is not an IPC message");
    std::uint32_t length = 0;
    Message message;
    std::memcpy(&length, header + sizeof kMagic, sizeof length);
    std::memcpy(&message.type, header + sizeof kMagic + sizeof length, sizeof message.type);
    message.payload.resize(length);
    // Once its header is taken, the payload has to be read too, or the next Receive would start in
    // mid-message. A header that comes just before the deadline therefore gets its payload a
    // second's grace.
    if (!ReadFully(message.payload.data(), length, deadline + std::chrono::seconds(1)))
        throw std::runtime_error("sway broke off a message");
    return message;
}

bool SwayWatch::ReadFully(char* data, std::size_t size, Clock::time_point deadline)
{
    // A stream may deliver a message in pieces: if 6 of 14 bytes come first, the next round asks
    // for 8. The time left is worked out anew each round, so pieces do not prolong the wait.
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{socket_, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t got = read(socket_, data, size);
        if (got <= 0)
            throw std::runtime_error("sway closed its socket");
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace kakeru::bench
