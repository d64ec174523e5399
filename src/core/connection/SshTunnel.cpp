/*
 * Runs an SSH tunnel: each connection accepted on a loopback listener is forwarded over an SSH
 * channel to the database host, and jump hosts are chained through socket pairs. Each logged-in
 * session is owned by one Pump, which a Running drives on its own thread. Only the pump's loop
 * touches the session, its channels and its sockets; other threads only call stop() and read the
 * two messages under the mutex. The constructor logs into each hop through the previous hop's pump
 * and then starts the main pump. The destructor stops the main pump first, then the jumps in
 * reverse order.
 */
#include "SshTunnel.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "SshRoute.h"

namespace tablemill {

namespace {

// The largest read from a client or a channel at once; each buffer of this size lives on the stack
// of the call that reads.
constexpr int kChunk = 64 * 1024;

// The loopback listener: 127.0.0.1, a port the system picks. Returns the descriptor or -1.
int Listen(quint16* port) {
    // Non-blocking so that accept4 in the pump's loop never waits. Binding to port 0 lets the
    // system choose the port, which getsockname then reads back.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// One forwarded connection: the client's socket and its channel.
struct Forward {
    int fd = -1;
    ssh_channel channel = nullptr;
    QByteArray toClient;  // read from the channel, not yet taken by the client
    // Set by finish; run removes such entries after each pass.
    bool done = false;
};

}  // namespace

class SshTunnel::Pump {
  public:
    // wakeFd_ is an eventfd that stop() writes to, so that a poll blocked without a timeout
    // returns.
    Pump(SshSessionPtr session, int listenFd, QString host, int port, QString name)
        : session_(std::move(session)),
          listenFd_(listenFd),
          wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          host_(std::move(host)),
          port_(port),
          name_(std::move(name)) {}
    ~Pump();

    void run();
    // Forwards `fd` (a socket of our own, not a client of the listener) before the pump runs:
    // the way to the next SSH host of a jump. Empty when done, or why it failed.
    QString adopt(int fd);
    // Meant to be called from another thread: run reads the atomic flag, and the eventfd write
    // wakes its poll.
    void stop() {
        stopping_ = true;
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
    // Read from other threads while the pump runs, hence the lock.
    QString dropReason() const {
        std::lock_guard lock(mutex_);
        return dropReason_;
    }
    QString channelProblem() const {
        std::lock_guard lock(mutex_);
        return channelProblem_;
    }

  private:
    void accept();
    void fromClient(Forward& forward);
    void toClient(Forward& forward);
    void flush(Forward& forward);
    void finish(Forward& forward);
    void drop(const QString& why);
    std::vector<pollfd> pollSet() const;
    void served(const std::vector<pollfd>& fds);

    SshSessionPtr session_;
    int listenFd_;
    int wakeFd_;
    QString host_;
    int port_;
    QString name_;
    std::vector<Forward> forwards_;
    std::atomic<bool> stopping_ = false;
    // Set by drop. Once it is true, the session counts as dead and the loop ends.
    bool dropped_ = false;
    // Guards dropReason_ and channelProblem_ only; every other member belongs to the pump's
    // thread.
    mutable std::mutex mutex_;
    QString dropReason_;
    QString channelProblem_;
};

// The channels are freed here, in the body. session_ is the first member, so it is destroyed last,
// after the channels are gone.
SshTunnel::Pump::~Pump() {
    for (Forward& forward : forwards_) finish(forward);
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SshTunnel::Pump::drop(const QString& why) {
    {
        std::lock_guard lock(mutex_);
        dropReason_ = QStringLiteral("the SSH tunnel through %1 dropped: %2").arg(name_, why);
    }
    // Set before finish so that the channels of a dead session are freed without sending a close.
    dropped_ = true;
    // Closing the clients' sockets after the reason is kept lets their errors name it; a closed
    // listener refuses new sessions instead of letting them wait.
    for (Forward& forward : forwards_) finish(forward);
    forwards_.clear();
    // The listener is closed and reset to -1 so the destructor does not close it a second time.
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

// A second call does nothing more, because the channel and the descriptor are reset.
void SshTunnel::Pump::finish(Forward& forward) {
    if (forward.channel) {
        if (!dropped_) ssh_channel_close(forward.channel);
        ssh_channel_free(forward.channel);
        forward.channel = nullptr;
    }
    if (forward.fd >= 0) ::close(forward.fd);
    forward.fd = -1;
    forward.done = true;
}

// Called on the caller's thread before start(), so forwards_ is not yet shared with the loop. On
// failure fd is closed here, which leaves the caller only its own end to close.
QString SshTunnel::Pump::adopt(int fd) {
    ssh_channel channel = ssh_channel_new(session_.get());
    const QByteArray host = host_.toUtf8();
    if (channel &&
        ssh_channel_open_forward(channel, host.constData(), port_, "127.0.0.1", 0) == SSH_OK) {
        forwards_.push_back({fd, channel, {}, false});
        return {};
    }
    const QString why = QString::fromUtf8(ssh_get_error(session_.get()));
    if (channel) ssh_channel_free(channel);
    ::close(fd);
    return why.isEmpty() ? QStringLiteral("the channel was refused") : why;
}

// An accept failure, EAGAIN included, is ignored until the next poll.
void SshTunnel::Pump::accept() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ssh_channel channel = ssh_channel_new(session_.get());
    const QByteArray host = host_.toUtf8();
    if (channel &&
        ssh_channel_open_forward(channel, host.constData(), port_, "127.0.0.1", 0) == SSH_OK) {
        forwards_.push_back({fd, channel, {}, false});
        return;
    }
    const QString why = QString::fromUtf8(ssh_get_error(session_.get()));
    if (channel) ssh_channel_free(channel);
    ::close(fd);
    // A channel that fails on a live session is a single forward the host refused. The other
    // forwards keep running, and the reason is kept, the newest replacing older ones, for
    // WithTunnelNote.
    if (ssh_is_connected(session_.get()) == 0) {
        drop(why);
        return;
    }
    std::lock_guard lock(mutex_);
    channelProblem_ = QStringLiteral("the SSH host %1 could not open a connection to %2:%3: %4")
                          .arg(name_, host_, QString::number(port_), why);
}

void SshTunnel::Pump::fromClient(Forward& forward) {
    char buffer[kChunk];
    const ssize_t got = ::read(forward.fd, buffer, sizeof buffer);
    if (got < 0) {
        // EAGAIN and EINTR leave the forward for the next poll; any other error ends it.
        if (errno != EAGAIN && errno != EINTR) finish(forward);
        return;
    }
    if (got == 0) {  // the client closed its session
        // The server is told the client will send nothing more before the channel is closed.
        ssh_channel_send_eof(forward.channel);
        finish(forward);
        return;
    }
    // A short write on a live session ends only this forward; on a dead session the whole pump
    // drops.
    if (ssh_channel_write(forward.channel, buffer, static_cast<uint32_t>(got)) != got) {
        if (ssh_is_connected(session_.get()) == 0) {
            drop(QString::fromUtf8(ssh_get_error(session_.get())));
        } else {
            finish(forward);
        }
    }
}

// Each partial send removes the bytes sent and tries again, and EAGAIN leaves the rest for a
// POLLOUT wake. MSG_NOSIGNAL turns a client that went away into an error instead of a SIGPIPE.
void SshTunnel::Pump::flush(Forward& forward) {
    while (!forward.toClient.isEmpty()) {
        const ssize_t sent = ::send(forward.fd, forward.toClient.constData(),
                                    static_cast<size_t>(forward.toClient.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EINTR) finish(forward);
            return;
        }
        forward.toClient.remove(0, sent);
    }
}

// Reads what the channel holds only once the client took the last of it: the channel's window
// then holds the server back, so a client that reads slowly costs no memory here.
void SshTunnel::Pump::toClient(Forward& forward) {
    char buffer[kChunk];
    // Stops once a flush leaves bytes behind, a read finds nothing (0), or the forward ends.
    while (!forward.done && forward.toClient.isEmpty()) {
        const int got = ssh_channel_read_nonblocking(forward.channel, buffer, kChunk, 0);
        if (got == 0) return;
        if (got == SSH_EOF) {
            finish(forward);
            return;
        }
        if (got < 0) {
            if (ssh_is_connected(session_.get()) == 0) {
                drop(QString::fromUtf8(ssh_get_error(session_.get())));
            } else {
                finish(forward);
            }
            return;
        }
        forward.toClient = QByteArray(buffer, got);
        flush(forward);
    }
}

std::vector<pollfd> SshTunnel::Pump::pollSet() const {
    // Slot 0 is the wake eventfd and slot 1 the listener, so forward i sits at i + 2, as served
    // expects. A jump pump's listener is -1, which poll skips.
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    bool readingChannels = false;
    for (const Forward& forward : forwards_) {
        const bool waiting = !forward.toClient.isEmpty();
        // POLLOUT is asked only while bytes wait for the client; otherwise every writable socket
        // would wake the poll at once.
        fds.push_back({forward.fd, static_cast<short>(waiting ? POLLIN | POLLOUT : POLLIN), 0});
        readingChannels = readingChannels || !waiting;
    }
    // The SSH socket only while some channel may take what arrives: unread, it would wake the
    // poll at once, again and again.
    if (readingChannels) fds.push_back({ssh_get_fd(session_.get()), POLLIN, 0});
    return fds;
}

void SshTunnel::Pump::served(const std::vector<pollfd>& fds) {
    // Stops once dropped_ is set, because drop cleared forwards_ and the indexes no longer fit.
    for (size_t i = 0; i < forwards_.size() && !dropped_; ++i) {
        Forward& forward = forwards_[i];
        const short events = fds[i + 2].revents;
        // POLLHUP and POLLERR go to fromClient, so that its read sees the end or the error.
        if (!forward.done && (events & POLLOUT)) flush(forward);
        if (!forward.done && (events & (POLLIN | POLLHUP | POLLERR))) fromClient(forward);
    }
    // Accepted last, since it appends to forwards_, which the loop above indexes against fds.
    if (!dropped_ && (fds[1].revents & POLLIN)) accept();
}

void SshTunnel::Pump::run() {
    while (!stopping_ && !dropped_) {
        // Channels are drained before each poll because libssh may already hold data read off the
        // socket, which the SSH socket's readiness would not show.
        for (Forward& forward : forwards_) {
            if (!dropped_) toClient(forward);
        }
        // Removes the forwards that finished while draining, so pollSet lists no closed
        // descriptors.
        std::erase_if(forwards_, [](const Forward& f) { return f.done; });
        if (dropped_) break;
        std::vector<pollfd> fds = pollSet();
        // Waits without a timeout; a signal's EINTR just loops again.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            drop(QStringLiteral("poll failed"));
            break;
        }
        // Leaves without serving the events that woke together with the stop request.
        if (stopping_) break;
        served(fds);
        std::erase_if(forwards_, [](const Forward& f) { return f.done; });
    }
}

// A pump on its thread; stopped and joined when it goes.
class SshTunnel::Running {
  public:
    explicit Running(std::unique_ptr<Pump> pump) : pump_(std::move(pump)) {}
    void start() {
        // Kept apart from the constructor so that jump() can adopt its socket before the loop
        // starts. The raw pointer stays valid because pump_ outlives the joined thread.
        thread_ = std::thread([pump = pump_.get()] { pump->run(); });
    }
    // Stops and joins before pump_ is destroyed, so the loop never runs on a destroyed pump. A
    // thread that was never started needs no join.
    ~Running() {
        pump_->stop();
        if (thread_.joinable()) thread_.join();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    Pump& pump() { return *pump_; }

  private:
    std::unique_ptr<Pump> pump_;
    std::thread thread_;
};

// A socket to `next` through the logged-in `session` of `hop`, moved by a pump of its own.
int SshTunnel::jump(SshSessionPtr session, const SshHop& hop, const SshHop& next) {
    // pair[0] goes to the pump, and pair[1] becomes the next session's socket through
    // SSH_OPTIONS_FD.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        FailAt(hop, QStringLiteral("no socket for the jump to %1.").arg(next.name()));
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    // A listener of -1 means no listener: this pump serves only the adopted socket, forwarding it
    // to the next hop's host and port.
    auto running = std::make_unique<Running>(
        std::make_unique<Pump>(std::move(session), -1, next.host, next.port, hop.name()));
    const QString why = running->pump().adopt(pair[0]);
    // adopt has already closed pair[0]. When FailAt throws, `running` is destroyed without having
    // started and frees the session.
    if (!why.isEmpty()) {
        ::close(pair[1]);
        FailAt(hop, QStringLiteral("it could not open a connection to the next SSH host, %1: %2")
                        .arg(next.name(), why));
    }
    running->start();
    jumps_.push_back(std::move(running));
    // Kept in jumps_ in creation order, with the first hop's pump first.
    return pair[1];
}

SshTunnel::SshTunnel(const SshTarget& target, const QString& targetHost, int targetPort,
                     const HostKeyQuestion& ask) {
    const std::vector<SshHop> hops = SshHopsTo(target);
    int fd = -1;
    // The first login has fd -1 and dials directly, or through a ProxyCommand. Each later login
    // runs over the socket the previous jump returned. With hops A, B and C: log into A, jump to
    // B, log into B through that jump, jump to C, then log into C below.
    for (size_t i = 0; i + 1 < hops.size(); ++i) {
        fd = jump(SshLogin(hops[i], SshKnownHostsFile(), ask, fd), hops[i], hops[i + 1]);
    }
    const SshHop& last = hops.back();
    SshSessionPtr session = SshLogin(last, SshKnownHostsFile(), ask, fd);
    // Opened only after the last login succeeds, so no local port exists for a tunnel that could
    // not log in.
    const int listenFd = Listen(&localPort_);
    if (listenFd < 0) FailAt(last, QStringLiteral("no loopback port for the tunnel."));
    main_ = std::make_unique<Running>(
        std::make_unique<Pump>(std::move(session), listenFd, targetHost, targetPort, last.name()));
    main_->start();
}

// The jumps then go newest first, each one before the jump it travels through.
SshTunnel::~SshTunnel() {
    // The way in first: the jumps it went through still carry its goodbye.
    main_.reset();
    while (!jumps_.empty()) jumps_.pop_back();
}

QString SshTunnel::dropReason() const {
    // The main pump's reason wins. Otherwise the reason comes from the first jump, in creation
    // order, that dropped.
    QString reason = main_->pump().dropReason();
    for (const auto& jump : jumps_) {
        if (reason.isEmpty()) reason = jump->pump().dropReason();
    }
    return reason;
}

// Only the main pump accepts clients, so only it records channel problems.
QString SshTunnel::channelProblem() const {
    return main_->pump().channelProblem();
}

QString WithTunnelNote(const SshTunnel* tunnel, const QString& text, bool opening) {
    if (!tunnel) return text;
    QString note = tunnel->dropReason();
    // A refused channel is noted only while opening a connection, and only when nothing dropped.
    // For example, "Can't connect" becomes "Can't connect (the SSH host ... could not open a
    // connection to db:3306: ...)".
    if (note.isEmpty() && opening) note = tunnel->channelProblem();
    return note.isEmpty() ? text : text + QStringLiteral(" (") + note + QLatin1Char(')');
}

}  // namespace tablemill
