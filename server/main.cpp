// kivoru-server: the Kivoru backend on this machine.

#include "kivoru_server/server.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

const char *const usage = R"(Usage: kivoru-server [options]

Serves the Kivoru backend API under http://<host>:<port>/api until interrupted
(SIGINT or SIGTERM).

Options:
  --data-dir <folder>           where the store (kivoru-server.sqlite), the token
                                signing key (signing.key), the log (server.log) and
                                the settings (settings.json) are kept; default:
                                $XDG_DATA_HOME/kivoru-server or
                                ~/.local/share/kivoru-server
  --host <address>              address to listen on (default 127.0.0.1)
  --port <number>               port to listen on (default 8765; 0: any free port)
  --require-email-verification  new accounts must open the verification link
                                before they can sign in; the server sends no
                                e-mail, so the link is written to the log
  --admin-email <address>       this account gets the role ADMIN (repeatable)
  --public-url <url>            where the links in the log point (default
                                http://<host>:<port>)
  --picture-service-url <url>   a web picture search service of the common
                                search-API form (https://host/api/), asked first
                                by the picture search; the picture library of
                                the data folder answers when it fails
  --picture-service-key-file <file>
                                the file that holds that service's key (read
                                at start; never logged)
  --starter-boards <folder>     the starter boards to install into the built-in
                                accounts (set.json and he/, ar/, en/); default:
                                the set of the source tree this server was built
                                from; "" for none
  --help                        show this text

settings.json (optional, read for every request) may hold:
  "app_config": {...}           answered by GET /api/app-config
  "packs": [{"id", "enabled"}]  answered by GET /api/packs
  "broadcast": {"enabled", "text"}
  "version": {"min_supported", "latest", "update_url"}
  "image_search_per_minute": <n>
                                picture searches per account and minute
                                (default 30)
  "image_search_blocked_terms": ["..."]
                                searches holding one of these are refused

The picture library: <data folder>/pictures/index.json lists the pictures of
that folder, read at start:
  {"attribution": "...", "pictures": [{"id", "file", "thumbnail" (optional),
   "type": "photo" | "illustration", "words": {"he": [...], "ar": [...],
   "en": [...]}, "attribution", "author", "width", "height"}]}
Saved pictures are kept in <data folder>/saved-pictures.
)";

std::string defaultDataDirectory()
{
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/kivoru-server";
    }
    if (const char *home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/kivoru-server";
    }
    return "kivoru-server-data";
}

[[noreturn]] void refuseArguments(const std::string &message)
{
    std::cerr << "kivoru-server: " << message << "\nTry kivoru-server --help.\n";
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    kivoru::server::ServerOptions options;
    options.dataDirectory = defaultDataDirectory();
    bool starterBoardsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                refuseArguments(argument + " needs a value");
            }
            return argv[++i];
        };
        if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        } else if (argument == "--data-dir") {
            options.dataDirectory = value();
        } else if (argument == "--host") {
            options.host = value();
        } else if (argument == "--port") {
            const std::string text = value();
            std::size_t used = 0;
            int port = -1;
            try {
                port = std::stoi(text, &used);
            } catch (const std::exception &) {
                used = 0;
            }
            if (used != text.size() || port < 0 || port > 65535) {
                refuseArguments("--port needs a number from 0 to 65535, not \"" + text + "\"");
            }
            options.port = port;
        } else if (argument == "--require-email-verification") {
            options.requireEmailVerification = true;
        } else if (argument == "--admin-email") {
            options.adminEmails.push_back(value());
        } else if (argument == "--public-url") {
            options.publicBaseUrl = value();
        } else if (argument == "--picture-service-url") {
            options.pictureServiceUrl = value();
        } else if (argument == "--picture-service-key-file") {
            options.pictureServiceKeyFile = value();
        } else if (argument == "--starter-boards") {
            options.starterBoardsDirectory = value();
            starterBoardsGiven = true;
        } else {
            refuseArguments("unknown option " + argument);
        }
    }

    if (!starterBoardsGiven) {
        options.starterBoardsDirectory = KIVORU_STARTER_BOARDS_DIR;
    }

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    kivoru::server::Server server(options);
    try {
        server.start();
    } catch (const std::exception &error) {
        std::cerr << "kivoru-server: " << error.what() << "\n";
        return 1;
    }
    std::cout << "kivoru-server listening on " << server.baseUrl() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "kivoru-server: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
    server.stop();
    return 0;
}
