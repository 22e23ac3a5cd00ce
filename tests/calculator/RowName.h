#pragma once
// Table rows in parameterised tests go by their name field: in test names
// (RowName) and in printed parameters (PrintTo, brought into a test file's
// namespace with "using RowPrinting::PrintTo;").

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

namespace RowPrinting {

template <typename Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

}  // namespace RowPrinting
