// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the network services: it answers every
// request with the reply set last, on a port of its own choosing, and stops after `maxRequests`
// requests or when it is destroyed. Each connection waits at most two seconds for its request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace ct::test {

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(int maxRequests = 64) : maxRequests_(maxRequests) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    // The reply to the next requests: a status line's code and text, and a body.
    void Reply(int status, const std::string& reason, const std::string& body) {
        std::lock_guard lock(m_);
        status_ = status;
        reason_ = reason;
        body_ = body;
    }
    std::string Url(const std::string& path = "/generate_204") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_; }

private:
    void Serve() {
        while (!stop_ && requests_ < maxRequests_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[2048];
            for (int waited = 0; req.find("\r\n\r\n") == std::string::npos && waited < 2000 && !stop_; waited += 50) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 50) <= 0) continue;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            std::string out;
            {
                std::lock_guard lock(m_);
                out = "HTTP/1.1 " + std::to_string(status_) + " " + reason_ + "\r\nContent-Length: " +
                      std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            }
            ++requests_;  // before the reply, so a client that has its answer sees the count
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    int maxRequests_;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::mutex m_;
    int status_ = 204;
    std::string reason_ = "No Content", body_;
    std::thread thread_;
};

}  // namespace ct::test
