@echo off
rem Compiles one C source with the Turbo C command-line compiler, warnings on.
rem Use it as the compile command: ZCTC %
if "%1"=="" goto usage
tcc -c -w %1
goto end
:usage
echo usage: ZCTC file.c
:end
