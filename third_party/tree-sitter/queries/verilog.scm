; A small highlight query of our own: the verilog package ships none.
[
  "module" "endmodule" "input" "output" "inout" "wire" "reg" "logic" "assign"
  "always" "begin" "end" "if" "else" "for" "while" "case" "endcase" "function"
  "endfunction" "task" "endtask" "parameter" "localparam" "initial" "posedge"
  "negedge" "generate" "endgenerate" "integer" "return"
] @keyword
[(module_keyword) (always_keyword) (case_keyword) (port_direction)] @keyword
[(net_type) (integer_atom_type) (integer_vector_type)] @type
(function_identifier) @function
(system_tf_identifier) @function.builtin
[(integral_number) (real_number) (decimal_number)] @number
(double_quoted_string) @string
(include_compiler_directive) @keyword.directive
(comment) @comment
