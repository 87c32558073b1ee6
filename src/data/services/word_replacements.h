#pragma once

namespace kivoru {

// The display words under which the picture catalogue lists pictograms, from the remote
// configuration. The catalogue rebuilds what it made from them when the generation changes.
class WordReplacements {
public:
    // Starts at 0 and grows by one at every invalidate().
    int generation() const { return m_generation; }
    // Makes the next use read the stored configuration again.
    void invalidate() { ++m_generation; }

private:
    int m_generation = 0;
};

} // namespace kivoru
