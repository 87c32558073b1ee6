#pragma once

#include "presentation/router/route_state.h"

namespace kivoru {

// Told of every change to a router's page stack, after the change.
class NavigationObserver {
public:
    virtual ~NavigationObserver() = default;

    // `page` is now above `previous` (null when it is the first page).
    virtual void didPush(const RouteState &page, const RouteState *previous)
    {
        (void)page;
        (void)previous;
    }
    // `page` was popped; `next` is on top now.
    virtual void didPop(const RouteState &page, const RouteState *next)
    {
        (void)page;
        (void)next;
    }
    // `page` left the stack because a navigation replaced it.
    virtual void didRemove(const RouteState &page) { (void)page; }
};

} // namespace kivoru
