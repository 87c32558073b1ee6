#pragma once

#include "presentation/router/route_state.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kivoru {

// Gives the page widget of a route; the router takes ownership.
using PageBuilder = std::function<QWidget *(const RouteState &state)>;
// Gives a location to go to instead, or none to stay.
using RedirectFunction = std::function<std::optional<QString>(const RouteState &state)>;
// Gives the key of a route's page.
using PageKeyFunction = std::function<QString(const RouteState &state)>;

// One entry of a route table. A top-level path begins with "/"; a sub-route's path does not
// and is appended to its parent's with a "/". A matched sub-route's page is shown over its
// parent's page.
struct Route {
    QString path;
    // Builds the page; a route without a builder must redirect.
    PageBuilder builder;
    // Runs after the router's own redirect, from the top-level route down.
    RedirectFunction redirect;
    // The page key; the route's full pattern when unset.
    PageKeyFunction pageKey;
    std::optional<QString> name;
    std::vector<Route> routes;
};

} // namespace kivoru
