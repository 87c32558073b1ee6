#pragma once

namespace kivoru {

// False until the splash sequence has finished and is about to show the first real page;
// nothing sets it back. Until then the router holds every page but the splash and the
// sign-in pages back. Read and written only on the UI thread.
inline bool appInitialized = false;

} // namespace kivoru
