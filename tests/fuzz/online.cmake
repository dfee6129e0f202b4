# Answers of web servers: pages, JSON and the patterns run over them.
wf_fuzzer(fuzz_html_to_text fuzz_html_to_text.cpp wf_online)
wf_fuzzer(fuzz_json_parse fuzz_json_parse.cpp wf_online)
wf_fuzzer(fuzz_regex_execute fuzz_regex_execute.cpp wf_online)
wf_fuzzer(fuzz_engine_answers fuzz_engine_answers.cpp wf_engines)
wf_fuzzer(fuzz_dictionary_file fuzz_dictionary_file.cpp wf_engines)
wf_fuzzer(fuzz_article_lists fuzz_article_lists.cpp wf_online)
wf_fuzzer(fuzz_daily_sentence fuzz_daily_sentence.cpp wf_online)
