/*
 * Binds each input or output of a run to the name composed in file_names and opens it, stopping
 * the run when that fails. Record files share one template pair for this. Text files go through
 * their own reader and writer calls, but they keep the same order of steps: compose cur_name, open
 * the file, stop on failure.
 */
#include "run_files.h"

#include <span>

namespace {

template <std::size_t R>
void open_record_input(file_names& names, record_file<R>& f)
{
    compose_input_name(names);
    assign_file(f, names.cur_name);
    if (!open_read(f))
        abort_not_found(names);
}

template <std::size_t R>
void create_record_output(file_names& names, record_file<R>& f,
                          std::initializer_list<file_identity> inputs)
{
    compose_output_name(names);
    assign_file(f, names.cur_name);
    // The identities of the inputs go to open_write, which refuses to create a file that is one of
    // them and leaves that file as it is.
    if (!open_write(f, std::span<const file_identity>(inputs.begin(), inputs.size())))
        abort_no_output(names);
}

} // namespace

void open_input_file(file_names& names, byte_file& f)
{
    open_record_input(names, f);
}

void open_input_file(file_names& names, word_file& f)
{
    open_record_input(names, f);
}

// The reader is opened on the shared text buffer and takes cur_name directly, with no separate
// binding step.
void open_input_file(file_names& names, text_reader& r, text_buffer& shared)
{
    compose_input_name(names);
    if (!open_text_reader(r, shared, names.cur_name))
        abort_not_found(names);
}

void create_output_file(file_names& names, byte_file& f,
                        std::initializer_list<file_identity> inputs)
{
    create_record_output(names, f, inputs);
}

void create_output_file(file_names& names, word_file& f,
                        std::initializer_list<file_identity> inputs)
{
    create_record_output(names, f, inputs);
}

void create_output_file(file_names& names, text_writer& w,
                        std::initializer_list<file_identity> inputs)
{
    compose_output_name(names);
    assign_text_writer(w, names.cur_name);
    if (!open_text_writer(w, std::span<const file_identity>(inputs.begin(), inputs.size())))
        abort_no_output(names);
}
