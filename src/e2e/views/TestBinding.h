#pragma once

#include "e2e/E2ETest.h"

#include <functional>

namespace mirelto {

// The edited test as the test editor hands it to its rows: the test as it
// stands now (null when it is gone; valid until the next change), and the
// write of the whole changed test (to the test store). Reads copy nothing,
// so a row of a long test costs no more than a row of a short one.
struct TestBinding {
    std::function<const E2ETest*()> get;
    std::function<void(const E2ETest&)> set;
};

// One step of the bound test: a step outside the test reads as a new wait
// step, and writes of it change nothing.
struct StepBinding {
    TestBinding test;
    int index = 0;

    bool valid() const
    {
        const E2ETest* t = test.get();
        return t && index >= 0 && size_t(index) < t->steps.size();
    }
    TestStep get() const
    {
        return valid() ? test.get()->steps[size_t(index)] : TestStep::make(TestStep::Kind::wait);
    }
    void set(const TestStep& step) const
    {
        if (!valid())
            return;
        E2ETest t = *test.get();
        t.steps[size_t(index)] = step;
        test.set(t);
    }
    // Changes one thing of the step and writes it back.
    void edit(const std::function<void(TestStep&)>& change) const
    {
        TestStep s = get();
        change(s);
        set(s);
    }
};

} // namespace mirelto
