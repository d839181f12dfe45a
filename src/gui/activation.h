// The activation channel: a second start of the program hands its request to the running
// instance over a user-only Unix-domain socket beside the instance guard's lock.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace gui {

class ActivationChannel : public QObject {
  Q_OBJECT

 public:
  ActivationChannel();
  // Stops listening, as close() does.
  ~ActivationChannel() override;
  ActivationChannel(const ActivationChannel&) = delete;
  ActivationChannel& operator=(const ActivationChannel&) = delete;

  // Listens for the second starts of the executable named name (its guard name, CP932).
  // dir is the guard's folder. Call only while holding that name's guard: a file found at
  // the socket's place is then a stale socket of our own and is replaced. Copies under
  // other names have channels of their own. Requests are taken only from processes of the
  // user user. False when the channel cannot be had (a path too long for a socket, say):
  // the program then runs without it.
  bool listen(const std::string& dir, const std::string& name_cp932, uid_t user = getuid());
  // Stops listening, drops the requests still being read and removes the socket; call
  // before giving the guard up, so the socket removed is never a later instance's.
  void close();

  // Second start: asks the instance of the executable named name to come to the front,
  // and to open file (the file system's name, as given on the command line) when it is
  // not empty. A relative name is taken under this process's current folder (when that is
  // unknown, only the activation is asked for); at most kMaxHandedName bytes of the
  // absolute name are sent. False when no instance answers.
  static bool activate_running_instance(const std::string& dir, const std::string& name_cp932,
                                        std::string_view file = {});

  // The longest file name a request carries: far more than the bytes whose system name
  // fills a dropped name, so the cut there is the same as for the whole name.
  static constexpr qsizetype kMaxHandedName = 4096;

  // Where the socket for an executable name lives: beside its guard's lock in dir (file
  // system names). Empty when the name has no file-system form or dir is empty.
  static std::string channel_path(const std::string& dir, const std::string& name_cp932);

 signals:
  // Another start asked this instance to come to the front.
  void activation_requested();
  // Another start handed this instance a file to open: its absolute file-system name,
  // bytes as given (at most kMaxHandedName of them, never a NUL).
  void file_handed_over(const QByteArray& name);

 private:
  class Request;

  void accept_all();
  void act_on_request(const QByteArray& request);

  int fd_ = -1;
  std::string path_;
  uid_t user_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace gui
