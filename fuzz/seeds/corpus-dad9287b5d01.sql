
BACKUP LOG [AcctDemo2009] TO DISK = N'{dir}AcctDemo2009.trn' WITH  INIT
