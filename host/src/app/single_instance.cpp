/*
 * Keeps one running instance per user with an exclusive flock on a lock file and a Unix socket
 * beside it. acquire() either takes the lock and binds the socket, or, while the lock is held
 * elsewhere, encodes its Handover and sends it until the holder answers with one acknowledgement
 * byte. listen() starts a thread whose serve() loop accepts connections, checks the peer's uid,
 * reads one whole message, acknowledges it and passes the decoded Handover on. The destructor
 * wakes that loop through a pipe and joins it before closing the descriptors.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace quillory {

namespace {

constexpr char kMagic[4] = {'Q', 'Y', 'H', '1'};
// read_message gives up once more than 1 MiB has arrived without forming a whole message.
constexpr std::size_t kMaxMessage = 1 << 20;
// Caps the declared part count, so a header announcing too many parts is rejected before any part
// is read.
constexpr std::uint32_t kMaxParts = 4096;
constexpr char kAck = 'K';

// Appends v as four little-endian bytes, e.g. 258 becomes 02 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads four little-endian bytes at pos and advances it; returns false without moving pos when
// fewer than four remain.
bool get_u32(const std::string& in, std::size_t& pos, std::uint32_t& v) {
  if (pos + 4 > in.size()) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

std::runtime_error os_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_un socket_address(const std::string& folder) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = folder + "/instance.sock";
  if (path.size() >= sizeof(addr.sun_path)) throw std::runtime_error("socket path too long: " + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// send() may write only part of the buffer, so this loops until everything is sent and retries on
// EINTR; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads one whole message: header first, then exactly the announced parts.
std::optional<std::string> read_message(int fd) {
  std::string buf;
  char chunk[4096];
  for (;;) {
    // Tries to decode after each read: the message is whole only when decode_handover accepts buf
    // exactly as it stands.
    if (auto h = decode_handover(buf)) return buf;
    if (buf.size() > kMaxMessage) return std::nullopt;
    // A receive timeout set by the caller ends a stalled peer here with n < 0.
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
}

bool send_to_primary(const std::string& folder, const std::string& message) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr = socket_address(folder);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (ok) {
    // Bounds the wait for the acknowledgement to five seconds, so a primary that hangs cannot
    // block this launch forever.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char ack = 0;
    // Success needs the whole message written and the single ack byte back; a closed connection or
    // timeout counts as failure, so acquire() retries.
    ok = write_all(fd, message) && ::recv(fd, &ack, 1, 0) == 1 && ack == kAck;
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string encode_handover(const Handover& h) {
  // Layout: magic, u32 part count (argv plus cwd), then each part as u32 length and bytes, cwd
  // first; e.g. cwd "/a" and argv {"x"} give 4+4+4+2+4+1 = 19 bytes.
  std::string out(kMagic, sizeof kMagic);
  put_u32(out, static_cast<std::uint32_t>(h.argv.size() + 1));
  put_u32(out, static_cast<std::uint32_t>(h.cwd.size()));
  out += h.cwd;
  for (const auto& a : h.argv) {
    put_u32(out, static_cast<std::uint32_t>(a.size()));
    out += a;
  }
  return out;
}

std::optional<Handover> decode_handover(const std::string& bytes) {
  // Fewer than 8 bytes cannot hold both magic and count.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) return std::nullopt;
  std::size_t pos = 4;
  std::uint32_t parts = 0;
  // At least one part is required, because the first part is the cwd.
  if (!get_u32(bytes, pos, parts) || parts == 0 || parts > kMaxParts) return std::nullopt;
  Handover h;
  for (std::uint32_t i = 0; i < parts; ++i) {
    std::uint32_t len = 0;
    // Compares len with the bytes left rather than computing pos + len, so a huge len cannot
    // overflow.
    if (!get_u32(bytes, pos, len) || len > bytes.size() - pos) return std::nullopt;
    std::string part = bytes.substr(pos, len);
    pos += len;
    if (i == 0) h.cwd = std::move(part);
    else h.argv.push_back(std::move(part));
  }
  // Trailing bytes make the message invalid; read_message relies on this exact fit to tell when a
  // message is complete.
  if (pos != bytes.size()) return std::nullopt;
  return h;
}

std::string SingleInstance::default_folder(const std::string& app_id) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR is used only when it is an absolute path; otherwise the effective uid in the
  // /tmp folder name keeps users apart.
  std::string folder = runtime && *runtime == '/'
                           ? std::string(runtime) + "/" + app_id
                           : "/tmp/" + app_id + "-" + std::to_string(::geteuid());
  // EEXIST is accepted so that a folder from an earlier run is reused, but it is still checked
  // below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw os_error("cannot create " + folder);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) throw os_error("cannot inspect " + folder);
  // lstat does not follow a symlink, so a link in place of the folder fails S_ISDIR; any group or
  // other permission bit also fails.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    throw std::runtime_error(folder + " is not a private folder of this user");
  }
  return folder;
}

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& folder,
                                                        const Handover& self, Outcome& outcome) {
  std::unique_ptr<SingleInstance> inst(new SingleInstance());
  std::string lock_path = folder + "/instance.lock";
  // O_NOFOLLOW refuses a symlink at the lock path.
  inst->lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (inst->lock_fd_ < 0) throw os_error("cannot open " + lock_path);

  std::string message;
  // Retries every 50 ms for up to ten seconds: the lock holder may not be listening yet, or may be
  // exiting and about to release the lock.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // With LOCK_NB, flock fails with EWOULDBLOCK while another process holds the lock instead of
  // blocking.
  while (::flock(inst->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) throw os_error("cannot lock " + lock_path);
    // Another instance holds the lock. It may still be setting up its socket,
    // or be ending, in which case the lock comes free and this one takes over.
    if (message.empty()) message = encode_handover(self);
    if (send_to_primary(folder, message)) {
      outcome = Outcome::HandedOver;
      return inst;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("another instance is running but does not answer");
    }
    ::usleep(50 * 1000);
  }

  // Only reached with the lock held, so no live primary uses the socket path; removing the stale
  // file is needed for bind to succeed.
  sockaddr_un addr = socket_address(folder);
  ::unlink(addr.sun_path);  // left behind by an instance that died
  inst->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (inst->listen_fd_ < 0) throw os_error("cannot create socket");
  if (::bind(inst->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw os_error("cannot bind " + std::string(addr.sun_path));
  }
  ::chmod(addr.sun_path, 0600);
  if (::listen(inst->listen_fd_, 16) != 0) throw os_error("cannot listen");
  outcome = Outcome::Primary;
  return inst;
}

void SingleInstance::listen(std::function<void(Handover)> on_handover) {
  // The pipe's read end is polled beside the socket; writing to it in the destructor ends serve().
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw os_error("cannot create pipe");
  thread_ = std::thread([this, cb = std::move(on_handover)]() mutable { serve(std::move(cb)); });
}

void SingleInstance::serve(std::function<void(Handover)> on_handover) {
  for (;;) {
    // Blocks with no timeout until a connection or a stop byte arrives.
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the stop pipe, including hang-up, ends the loop before accepting.
    if (fds[1].revents != 0) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the connecting process's uid; connections from other users are closed
    // unread.
    bool same_user = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                     cred.uid == ::geteuid();
    if (same_user) {
      // A two-second receive timeout keeps one slow client from holding the single listener
      // thread.
      timeval tv{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      if (auto message = read_message(fd)) {
        if (auto h = decode_handover(*message)) {
          // The ack goes out before the callback runs, so the sender can exit without waiting for
          // the hand-over to be handled.
          char ack = kAck;
          ::send(fd, &ack, 1, MSG_NOSIGNAL);
          on_handover(std::move(*h));
        }
      }
    }
    ::close(fd);
  }
}

SingleInstance::~SingleInstance() {
  // Only instances that called listen() have a thread; handed-over ones just close their
  // descriptors.
  if (thread_.joinable()) {
    char stop = 1;
    ssize_t ignored = ::write(stop_pipe_[1], &stop, 1);
    (void)ignored;
    thread_.join();
  }
  // -1 marks descriptors that were never opened.
  for (int fd : {stop_pipe_[0], stop_pipe_[1], listen_fd_, lock_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace quillory
