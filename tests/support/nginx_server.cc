/*
 * Runs one nginx per NginxServer object, serving a folder on 127.0.0.1. The constructor picks a
 * port, writes the configuration and starts the process, BaseUrl tells clients where it is, and
 * the destructor stops it. For HTTPS, MakeSelfSignedCertificate comes first and its files go to
 * the constructor; an empty certificate path means plain HTTP.
 */
#include "tests/support/nginx_server.h"

#include <stdexcept>
#include <vector>

#include "tests/support/loopback.h"
#include "tests/support/nginx_process.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

// A path as one nginx argument, whatever blanks it holds.
std::string Quoted(const std::string& path) { return "\"" + NginxPath(path) + "\""; }

std::string ListenDirectives(uint16_t port, const TlsFiles& tls) {
  const std::string address = "    listen 127.0.0.1:" + std::to_string(port);
  // BaseUrl makes the same test on the certificate path; the two must agree, or clients would
  // speak the wrong protocol.
  if (tls.certificate.empty()) return address + ";\n";
  return address + " ssl;\n" +
         "    ssl_certificate " + Quoted(tls.certificate) + ";\n" +
         "    ssl_certificate_key " + Quoted(tls.key) + ";\n";
}

// Everything nginx writes goes below `work`; it serves `root` as is.
std::string Configuration(const std::string& root, const std::string& work, uint16_t port, const TlsFiles& tls) {
  // "daemon off" keeps nginx in the process that was started: if it detached, StartNginx would see
  // its child end and report failure. The temporary paths are set because nginx creates those
  // folders at start, by default in places the current user may not write to.
  return NginxUserDirective() +
         "daemon off;\n"
         "worker_processes 1;\n"
         "pid " + Quoted(work + "/nginx.pid") + ";\n"
         "error_log " + Quoted(work + "/error.log") + ";\n"
         "events { worker_connections 64; }\n"
         "http {\n"
         "  access_log " + Quoted(work + "/access.log") + ";\n"
         "  client_body_temp_path " + Quoted(work + "/client_body") + ";\n"
         "  proxy_temp_path " + Quoted(work + "/proxy") + ";\n"
         "  fastcgi_temp_path " + Quoted(work + "/fastcgi") + ";\n"
         "  uwsgi_temp_path " + Quoted(work + "/uwsgi") + ";\n"
         "  scgi_temp_path " + Quoted(work + "/scgi") + ";\n"
         "  types { text/plain txt; }\n"
         "  default_type application/octet-stream;\n"
         "  server {\n" +
         ListenDirectives(port, tls) +
         "    root " + Quoted(root) + ";\n"
         "  }\n"
         "}\n";
}

}  // namespace

TlsFiles MakeSelfSignedCertificate(const std::string& folder) {
  const TlsFiles tls{folder + "/cert.pem", folder + "/key.pem"};
  // -nodes leaves the key unencrypted, so nginx can load it without a passphrase. The address is
  // also given as subjectAltName, where TLS clients look when they check a host.
  const std::vector<std::string> arguments = {
      "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
      "-keyout", NginxPath(tls.key), "-out", NginxPath(tls.certificate), "-days", "2",
      "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"};
  if (!RunUnixProgram("/usr/bin/openssl", arguments, tls.certificate, "-----END CERTIFICATE-----\n")) {
    throw std::runtime_error("openssl could not make a certificate in " + folder);
  }
  return tls;
}

NginxServer::NginxServer(const std::string& root, const std::string& workFolder, const TlsFiles& tls)
    : root_(root), workFolder_(workFolder), tls_(tls) {
  // -e: the log that nginx opens before it reads the configuration.
  arguments_ = {"-p", NginxPath(workFolder_), "-c", NginxPath(workFolder_ + "/nginx.conf"), "-e",
                NginxPath(workFolder_ + "/error.log")};
  // The port was free when chosen; another program may take it before nginx
  // binds it, so a start that fails is tried again at another port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t port = FreeLoopbackPort();
    // Written anew for each attempt because it holds the port; arguments_ only names the file and
    // stays the same.
    WriteFile(workFolder_ + "/nginx.conf", Configuration(root_, workFolder_, port, tls_));
    if (StartNginx(arguments_, port, &process_)) {
      port_ = port;
      return;
    }
  }
  // No destructor runs after a throw from the constructor, and none is needed: each failed
  // StartNginx has already reaped its child.
  throw std::runtime_error("nginx did not start: " + ReadFile(workFolder_ + "/error.log"));
}

NginxServer::~NginxServer() { StopNginx(process_, arguments_, port_); }

std::string NginxServer::BaseUrl() const {
  const std::string url = LoopbackUrl(port_);
  return tls_.certificate.empty() ? url : "https" + url.substr(4);
}

}  // namespace ranvik_test
