#pragma once

namespace kivoru {

// Asks the backend's AI for sets of boards and for rows of suggested words. Its provider may
// give no service; callers then tell the user that the service is unavailable right now. The
// operations come with the backend implementation.
class BoardGeneratorService {
public:
    virtual ~BoardGeneratorService() = default;
};

} // namespace kivoru
