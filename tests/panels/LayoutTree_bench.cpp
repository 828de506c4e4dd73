// rows() over a 20,000-node tree in tree mode with everything open and in
// search mode, and hit() over the same tree.

#include "panels/LayoutRows.h"

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Twenty thousand nodes: each of 2,000 branches holds nine native leaves
// with frames, branches nest ten deep and then start again at the root.
const LayoutSnapshot& bigTree()
{
    static const LayoutSnapshot snapshot = [] {
        LayoutSnapshot s;
        s.root = LayoutNode {};
        s.root->id = QStringLiteral("root");
        int made = 0;
        for (int chain = 0; chain < 200; ++chain) {
            LayoutNode* parent = &*s.root;
            for (int level = 0; level < 10; ++level) {
                LayoutNode branch;
                branch.id = QStringLiteral("b%1").arg(made++);
                branch.name = QStringLiteral("Branch");
                for (int i = 0; i < 9; ++i) {
                    LayoutNode leaf;
                    leaf.id = QStringLiteral("n%1").arg(made++);
                    leaf.name = QStringLiteral("RCTView");
                    leaf.host = true;
                    leaf.text = QStringLiteral("Label %1").arg(i);
                    leaf.props = JSONValue::object({{"testID", QStringLiteral("cell-%1").arg(made)}});
                    leaf.frame = LayoutRect {double(i * 40), double(level * 80), 40, 40};
                    branch.children.push_back(std::move(leaf));
                }
                parent->children.push_back(std::move(branch));
                parent = &parent->children.back();
            }
        }
        return s;
    }();
    return snapshot;
}

void treeModeAllOpen(benchmark::State& state)
{
    const LayoutSnapshot& s = bigTree();
    const QSet<QString> open = LayoutTree::initialOpen(s, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutTree::rows(s, false, open, {}));
}
BENCHMARK(treeModeAllOpen)->Unit(benchmark::kMillisecond);

void searchMode(benchmark::State& state)
{
    const LayoutSnapshot& s = bigTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutTree::rows(s, false, {}, QStringLiteral("label 3")));
}
BENCHMARK(searchMode)->Unit(benchmark::kMillisecond);

void hitTest(benchmark::State& state)
{
    const LayoutSnapshot& s = bigTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.root->hit(QPointF(125, 410)));
}
BENCHMARK(hitTest)->Unit(benchmark::kMicrosecond);

} // namespace
