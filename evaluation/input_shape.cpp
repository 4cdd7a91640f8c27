/*
 * Compares the dimensions that fieldio reports for a variable of an input file with an expected
 * input_shape, and ends the run when they differ. The shape builders list nj before ni.
 * require_input_shape does nothing when no shape can be obtained for the variable.
 */
#include "input_shape.hpp"

#include <optional>
#include <string>

#include "libKZ_fast.hpp"
#include "run_stop.hpp"

namespace obsmatch {

namespace {

// A negative size becomes 0, so it does not wrap when converted to size_t.
std::size_t length_of(int n) { return static_cast<std::size_t>(n < 0 ? 0 : n); }

bool matches(const std::vector<fieldio::cf_dimension>& dims, const input_shape& expected) {
  std::size_t skip = expected.records_first ? 1 : 0;
  // A grid may carry one extra leading dimension of length 1, so (time = 1, y = 386, x = 498)
  // matches the grid shape (386, 498).
  if (expected.one_record_allowed && dims.size() == expected.lengths.size() + 1 && dims.front().length == 1) skip = 1;
  if (dims.size() != expected.lengths.size() + skip) return false;
  for (std::size_t k = 0; k < expected.lengths.size(); ++k)
    if (dims[k + skip].length != expected.lengths[k]) return false;
  return true;
}

// "(time = 444, y = 386, x = 498)"
std::string shape_text(const std::vector<fieldio::cf_dimension>& dims) {
  std::string text = "(";
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (k > 0) text += ", ";
    text += dims[k].name + " = " + std::to_string(dims[k].length);
  }
  return text + ")";
}

// "(time, 386, 498)"
std::string shape_text(const input_shape& shape) {
  std::string text = "(";
  if (shape.records_first) text += "time";
  for (std::size_t k = 0; k < shape.lengths.size(); ++k) {
    if (k > 0 || shape.records_first) text += ", ";
    text += std::to_string(shape.lengths[k]);
  }
  return text + ")";
}

}  // namespace

// For ni = 498 and nj = 386 the expected shape is (386, 498), and a single leading record is
// allowed.
input_shape grid_shape(int ni, int nj) { return {false, {length_of(nj), length_of(ni)}, true}; }
input_shape vector_shape(int n) { return {false, {length_of(n)}}; }
input_shape monthly_shape(int ni, int nj) { return {true, {length_of(nj), length_of(ni)}}; }

void require_input_shape(const padded_text& file, std::string_view var, const input_shape& expected) {
  const std::optional<std::vector<fieldio::cf_dimension>> dims = fieldio::cf_variable_shape(file, var);
  // A variable whose shape cannot be obtained is let through here.
  if (!dims || matches(*dims, expected)) return;
  stop_input_error(file.trimmed(),
                   "variable \"" + std::string(var) + "\" has the shape " + shape_text(*dims) + ", expected " +
                       shape_text(expected),
                   failed_run_status);
}

}  // namespace obsmatch
