#include "tests/morvane/support/StandIn.h"

#include <cstring>

namespace mrvn::testing {

HostLayout BridgeLayout(const char* accessorName) {
    for (const bridges::OutboundRow& row : bridges::kOutboundRows) {
        if (std::strcmp(row.name, accessorName) != 0) continue;
        HostLayout layout;
        layout.args.resize(row.args, {ArgSource::Stack, 0xFF});
        for (int i = 0; i < row.loadCount; ++i) {
            ArgSource& source = layout.args.at(row.loads[i].arg - 1);
            if (source.index == 0xFF) source = {ArgSource::Register, row.loads[i].reg};
        }
        for (int i = 0; i < row.stackCount; ++i)
            if (!row.stack[i].constant) {
                ArgSource& source = layout.args.at(row.stack[i].value - 1);
                // A value both loaded and pushed is read where the host pops it from.
                source = {ArgSource::Stack, static_cast<uint8_t>(i)};
            }
        layout.stackWords = row.stackCount;
        layout.popBytes = 4u * row.stackCount;
        return layout;
    }
    throw std::logic_error(std::string("no outbound bridge row for ") + accessorName);
}

void PlaceStandIn(HostAccessor& accessor, const void* entry) {
    const int32_t value = accessor.values[0];
    const char* module = ResolverModuleName(accessor.module);
    if (value < 0)
        sim::SetExport(module, static_cast<uint32_t>(-value), entry);
    else
        sim::PlaceRoutine(module, static_cast<uint32_t>(value), entry);
    std::atomic_ref<uintptr_t>(accessor.slot).store(0, std::memory_order_release);
}

std::vector<const char*>& StandInCallOrder() {
    static std::vector<const char*> order;
    return order;
}

StandIn::StandIn(HostAccessor& accessor, HostLayout layout, Handler handler)
    : accessor_(accessor),
      layout_(std::move(layout)),
      handler_(std::move(handler)),
      recorder_(0, layout_.popBytes, layout_.stackWords) {
    recorder_.setHandler([this](const sim::RecordedCall& call) -> uint32_t {
        const uint32_t regs[] = {call.regs.eax, call.regs.ecx, call.regs.edx, call.regs.ebx,
                                 call.regs.esi, call.regs.edi, call.regs.ebp};
        std::vector<uint32_t> args;
        args.reserve(layout_.args.size());
        for (const ArgSource& source : layout_.args)
            args.push_back(source.kind == ArgSource::Register ? regs[source.index] : call.stack.at(source.index));
        calls_.push_back(args);
        StandInCallOrder().push_back(accessor_.name);
        return handler_ ? handler_(args) : 0;
    });
    PlaceStandIn(accessor_, recorder_.entry());
}

}   // namespace mrvn::testing
