#pragma once

namespace kivoru {

// Builds a board from a photo of a printed board. Its provider may give no service; callers then
// tell the user that the service is unavailable right now. The operations come with the backend
// implementation.
class BoardImporterService {
public:
    virtual ~BoardImporterService() = default;
};

} // namespace kivoru
