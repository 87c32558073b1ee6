#pragma once

namespace kivoru {

// Asks the backend's AI for the steps of an edit of a board. Its provider may give no service;
// callers then tell the user that the service is unavailable right now. The operations come with
// the backend implementation.
class BoardEditorService {
public:
    virtual ~BoardEditorService() = default;
};

} // namespace kivoru
