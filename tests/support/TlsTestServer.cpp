/*
 * Runs a small TLS server on a thread of its own, so that a client can be tested against good,
 * cut-off, silent and endless replies. The constructor makes the certificates, writes the CA file,
 * binds a port and starts the thread last. That thread accepts a connection, finishes the
 * handshake, reads the request headers and plays out the reply that was set when the connection
 * began. The test thread shares the reply with it under a mutex, and the counters and the stop
 * flag as atomics. Waits for input are cut into short polls, so destruction can end a connection
 * that is still open.
 */
#include "TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace ct::test {

namespace {

// Plain owning pointers with no destructor: the server frees both pairs itself when it is
// destroyed.
struct KeyAndCert {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("test certificate extension");
    // X509_add_ext stores a copy at the end of the list (-1), so the extension made here still has
    // to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

KeyAndCert MakeSelfSigned(const char* commonName, const char* altNames, long serial) {
    KeyAndCert kc;
    kc.key = EVP_EC_gen("P-256");
    if (!kc.key) throw std::runtime_error("test key");
    kc.cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(kc.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(kc.cert), serial);
    // Valid from an hour ago until a day from now, so a small clock difference does not matter.
    X509_gmtime_adj(X509_getm_notBefore(kc.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(kc.cert), 24 * 3600);
    X509_set_pubkey(kc.cert, kc.key);
    // This points into the certificate itself, so adding the entry changes the subject in place;
    // the same name is then copied in as issuer.
    X509_NAME* name = X509_get_subject_name(kc.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(kc.cert, name);
    AddExtension(kc.cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(kc.cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(kc.cert, NID_subject_alt_name, altNames);
    if (!X509_sign(kc.cert, kc.key, EVP_sha256())) throw std::runtime_error("test certificate signature");
    return kc;
}

}  // namespace

// State shared by the test's thread and the server's thread. `mu` guards `reply`; the port, paths
// and certificates are set before the thread starts and are only read while it runs.
struct TlsTestServer::Impl {
    std::filesystem::path dir;
    std::string caPath;
    KeyAndCert good, wrong;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::atomic<size_t> bytesSent{0};
    std::mutex mu;
    TlsReply reply;

    void Serve();
    void Handle(int fd);
    // Waits for the socket to be readable; false when the server stops first.
    bool WaitReadable(int fd) {
        // Polls in 20 ms slices, so a stop request is noticed soon even when the client sends
        // nothing.
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, 20);
            if (r > 0) return true;
            if (r < 0) return false;
        }
        return false;
    }
};

TlsTestServer::TlsTestServer(bool wrongHost) : impl_(std::make_unique<Impl>()) {
    signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test program
    std::random_device rd;
    impl_->dir = std::filesystem::temp_directory_path() / ("cratertown-tls-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(impl_->dir);
    impl_->good = MakeSelfSigned("127.0.0.1", "IP:127.0.0.1", 1);
    impl_->wrong = MakeSelfSigned("wrong.example", "DNS:wrong.example", 2);
    impl_->caPath = (impl_->dir / "ca.pem").string();
    {
        FILE* f = std::fopen(impl_->caPath.c_str(), "w");
        if (!f) throw std::runtime_error("test CA file");
        // Both certificates are trusted, so with `wrongHost` the client has no quarrel with the
        // issuer and the host name is what fails.
        PEM_write_X509(f, impl_->good.cert);
        PEM_write_X509(f, impl_->wrong.cert);
        std::fclose(f);
    }
    const KeyAndCert& use = wrongHost ? impl_->wrong : impl_->good;
    impl_->ctx = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, which is why the destructor
    // frees the context and the pairs separately.
    SSL_CTX_use_certificate(impl_->ctx, use.cert);
    SSL_CTX_use_PrivateKey(impl_->ctx, use.key);

    impl_->listenFd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
    addr.sin_port = 0;
    if (bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(impl_->listenFd, 8) != 0)
        throw std::runtime_error("test server socket");
    socklen_t len = sizeof addr;
    getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    impl_->port = ntohs(addr.sin_port);
    // Started last, because Serve uses the socket and the TLS context at once.
    impl_->thread = std::thread([this] { impl_->Serve(); });
}

TlsTestServer::~TlsTestServer() {
    impl_->stop = true;
    // The thread must have ended before the socket, context and certificates it uses are released.
    impl_->thread.join();
    close(impl_->listenFd);
    SSL_CTX_free(impl_->ctx);
    for (KeyAndCert* kc : {&impl_->good, &impl_->wrong}) {
        X509_free(kc->cert);
        EVP_PKEY_free(kc->key);
    }
    std::error_code ec;
    std::filesystem::remove_all(impl_->dir, ec);
}

void TlsTestServer::Impl::Serve() {
    while (!stop) {
        if (!WaitReadable(listenFd)) return;
        int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        // Counted on accept, before the handshake, so a client that refuses the certificate still
        // counts as a connection.
        ++connections;
        Handle(fd);
        close(fd);
    }
}

void TlsTestServer::Impl::Handle(int fd) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    TlsReply r;
    {
        std::lock_guard<std::mutex> lock(mu);
        // Works on a copy, so the lock is not held during slow network calls and a later SetReply
        // affects the next connection, not this one.
        r = reply;
    }
    auto finish = [&] {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    };
    // The handshake and the request, read until the blank line that ends the headers.
    for (;;) {
        int a = SSL_accept(ssl);
        if (a == 1) break;
        int err = SSL_get_error(ssl, a);
        if ((err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) && WaitReadable(fd)) continue;
        SSL_free(ssl);  // the client refused the certificate, or hung up
        return;
    }
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        // SSL_pending comes first because bytes already decrypted inside OpenSSL no longer make
        // the socket readable; polling alone could wait for data that is already here.
        if (SSL_pending(ssl) == 0 && !WaitReadable(fd)) return finish();
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) return finish();
        request.append(buf, static_cast<size_t>(n));
    }
    auto send = [&](const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            // SSL_write takes an int length, so large bodies go out in pieces of at most 1 MiB,
            // and the offset moves by what was really written.
            int n = SSL_write(ssl, s.data() + off, static_cast<int>(std::min<size_t>(s.size() - off, 1 << 20)));
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    };
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\nContent-Type: " + r.contentType +
                       "\r\nConnection: close\r\n";
    switch (r.kind) {
        case TlsReply::Kind::Respond:
            if (send(head + "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n") && send(r.body))
                bytesSent += r.body.size();
            break;
        case TlsReply::Kind::Truncated:
            // With contentLength 1000 and a 10-byte body, the client is left expecting 990 bytes
            // when the connection closes.
            if (send(head + "Content-Length: " + std::to_string(r.contentLength) + "\r\n\r\n") && send(r.body))
                bytesSent += r.body.size();
            // Hang up without the TLS close alert, as a dropped connection does.
            SSL_free(ssl);
            return;
        case TlsReply::Kind::Stall:
            // Until the client gives up (its read fails or the socket closes) or the test ends.
            while (WaitReadable(fd)) {
                int n = SSL_read(ssl, buf, sizeof buf);
                if (n <= 0) break;
            }
            break;
        case TlsReply::Kind::Endless: {
            if (!send(head + "Transfer-Encoding: chunked\r\n\r\n")) break;
            std::string chunk(64 * 1024, 'x');
            char size[32];
            // The chunk size line is hexadecimal: 65536 bytes gives "10000". The closing zero-size
            // chunk is never sent, so the body never ends properly, even at the limit of 1600
            // chunks.
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            std::string framed = std::string(size) + chunk + "\r\n";
            // 100 MB at most, in case a client never stops reading.
            for (size_t sent = 0; sent < 100u * 1024 * 1024 && !stop; sent += chunk.size()) {
                if (!send(framed)) break;
                // Counts the payload without the chunk framing, so a test can tell how much was
                // written before the client hung up.
                bytesSent += chunk.size();
            }
            break;
        }
    }
    finish();
}

void TlsTestServer::SetReply(const TlsReply& r) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->reply = r;
}

std::string TlsTestServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(impl_->port) + path;
}

const std::string& TlsTestServer::caFile() const { return impl_->caPath; }
int TlsTestServer::connections() const { return impl_->connections; }
size_t TlsTestServer::bytesSent() const { return impl_->bytesSent; }

// Binds to a port the system picks, notes its number and closes the socket without ever listening
// on it. The number is not reserved afterwards.
int TlsTestServer::ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace ct::test
