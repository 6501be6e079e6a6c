// Opening the files of a run so that no run loses a file. Creating the output empties
// whatever had its name, so a program opens its inputs first (the font file, and the
// TFM file where it reads one), checks the font file's identification, and only then
// creates the output; and an output that is one of the inputs (the same device and
// inode, whatever the names) is refused. A missing, mistyped or wrong input thus
// leaves every existing file as it was.
#pragma once

#include <initializer_list>

#include "file_names.h"
#include "platform.h"
#include "record_file.h"
#include "text_reader.h"
#include "text_writer.h"

// cur_name := the input name (in_dir + in_name + in_ext); opens it, or stops with
// "! File <cur_name> not found" (exit code 4).
void open_input_file(file_names& names, byte_file& f);
void open_input_file(file_names& names, word_file& f);
void open_input_file(file_names& names, text_reader& r, text_buffer& shared);

// cur_name := the output name (out_dir + out_name + out_ext); creates the file, or
// stops with "! Unable to open output file <cur_name>" (exit code 4) when it cannot be
// created or is the same file as one of the open inputs, which then stays untouched.
// The inputs are given by identity_of(file).
void create_output_file(file_names& names, byte_file& f,
                        std::initializer_list<file_identity> inputs);
void create_output_file(file_names& names, word_file& f,
                        std::initializer_list<file_identity> inputs);
void create_output_file(file_names& names, text_writer& w,
                        std::initializer_list<file_identity> inputs);
