// A real nginx (Debian's /usr/sbin/nginx), as publishers deploy it, serving
// one folder on 127.0.0.1 at a free port. The configuration, pid file, logs
// and temporary folders all lie in a work folder that the test owns; nginx
// runs in the foreground as the current user and is stopped by the
// destructor.
#ifndef RANVIK_TESTS_SUPPORT_NGINX_SERVER_H_
#define RANVIK_TESTS_SUPPORT_NGINX_SERVER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ranvik_test {

// A certificate and its key, PEM files, for a server that speaks HTTPS.
struct TlsFiles {
  std::string certificate;
  std::string key;
};

// Makes a certificate for 127.0.0.1 that no authority signed, and its key,
// in `folder`, with the openssl program.
TlsFiles MakeSelfSignedCertificate(const std::string& folder);

class NginxServer {
 public:
  // Starts nginx serving `root`, with its files in `workFolder`, and waits
  // until it accepts connections: HTTPS with `tls` when that names files,
  // else HTTP. Throws when it cannot be started; the message then holds
  // nginx's error log.
  NginxServer(const std::string& root, const std::string& workFolder, const TlsFiles& tls = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // "http://127.0.0.1:PORT" (https for TLS), without a final '/'.
  std::string BaseUrl() const;

 private:
  std::string root_;
  std::string workFolder_;
  TlsFiles tls_;
  std::vector<std::string> arguments_;  // nginx's, after argument 0
  intptr_t process_ = -1;
  uint16_t port_ = 0;
};

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_NGINX_SERVER_H_
